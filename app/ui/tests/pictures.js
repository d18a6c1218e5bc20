// Reading the companion's pictures in the page tests: PNG files decoded in the test process (pngjs),
// the companion's own reading of a data folder (narvo-picture-check, built beside the program), and
// small pictures of the kinds users upload.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { PNG } = require('pngjs');

const BIN = process.env.KORVELIN_BIN || path.resolve(__dirname, '../../../build/linux/app/korvelin');
const CHECK = process.env.KORVELIN_PICTURE_CHECK || path.resolve(path.dirname(BIN), '../companion/narvo-picture-check');

const decode = (bytes) => PNG.sync.read(Buffer.from(bytes));

// FNV-1a over bytes, as narvo-picture-check gives it.
function fnv(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) {
    h ^= BigInt(b);
    h = (h * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return h.toString(16).padStart(16, '0');
}

// The companion's reading of the pictures in a data folder: { 'cat.png': {decoded, width, height, taken, rgba} }.
function companionReads(dir) {
  return JSON.parse(execFileSync(CHECK, [dir], { encoding: 'utf8' }));
}

// An RGBA PNG of w x h made by `px(x, y)` -> [r, g, b, a].
function png(w, h, px) {
  const p = new PNG({ width: w, height: h });
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const c = px(x, y);
      p.data.set(c, (y * w + x) * 4);
    }
  }
  return PNG.sync.write(p);
}

// A photo with no see-through part: a warm sky over a darker hill.
const photo = (w = 200, h = 120) => png(w, h, (x, y) => (y > h * 0.6 + 10 * Math.sin(x / 17)
  ? [40 + (x % 60), 90, 50, 255] : [255 - y, 170 + (x % 40), 90 + y / 2, 255]));
// A sticker: an opaque round badge on a see-through background.
const sticker = (n = 200) => png(n, n, (x, y) => {
  const d = Math.hypot(x - n / 2 + 0.5, y - n / 2 + 0.5);
  return d < n * 0.36 ? [240, 90 + (x % 50), 60, 255] : [0, 0, 0, 0];
});

// CRC-32 of PNG chunks (Node's zlib has one only from version 20.15).
const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = CRC[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
const chunk = (type, data) => {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
};
// A small, valid-looking PNG file whose header claims w x h pixels (a decompression bomb's shape).
function claims(w, h) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.alloc(4096))), chunk('IEND', Buffer.alloc(0))]);
}

const fileBytes = (dir, name) => { try { return fs.readFileSync(path.join(dir, name)); } catch (_) { return null; } };

module.exports = { decode, fnv, companionReads, png, photo, sticker, claims, fileBytes };
