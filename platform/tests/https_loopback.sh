#!/usr/bin/env bash
# The HTTPS client's contract test under Wine: a TLS server on 127.0.0.1 with a certificate made for this
# run (for "localhost" only) and trusted as a root for the test program alone, then the SeamHttps cases
# of the Windows test program, told the port through KORVELIN_TEST_HTTPS_PORT.
#   https_loopback.sh <emulator> <platform_tests.exe>
set -euo pipefail
EMULATOR=$1 TESTS=$2
command -v openssl >/dev/null || { echo "skipped: openssl is not installed"; exit 77; }
PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3)
dir=$(mktemp -d)
server=
cleanup() { [ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost" -addext "basicConstraints=critical,CA:TRUE" \
  -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
openssl x509 -in "$dir/cert.pem" -outform DER -out "$dir/cert.der"

cat >"$dir/server.py" <<'PY'
import http.server, ssl, sys

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, code, body, extra=()):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/hello":
            self.answer(200, "hello over TLS, agent {}".format(self.headers.get("User-Agent")).encode())
        elif self.path == "/moved":
            self.answer(302, b"", [("Location", "https://localhost/hello")])
        else:
            self.answer(404, b"")

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self.answer(200, self.rfile.read(n)[::-1] if self.path == "/reverse" else b"")

    def log_message(self, *args):
        pass

srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.minimum_version = ssl.TLSVersion.TLSv1_2
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(sys.argv[3], "w") as f:
    f.write(str(srv.server_address[1]))
srv.serve_forever()
PY
"$PY" "$dir/server.py" "$dir/cert.pem" "$dir/key.pem" "$dir/port.tmp" &
server=$!
for _ in $(seq 100); do [ -s "$dir/port.tmp" ] && break; sleep 0.1; done
[ -s "$dir/port.tmp" ] || { echo "FAILED: the loopback HTTPS server did not start"; exit 1; }

export KORVELIN_TEST_HTTPS_PORT=$(cat "$dir/port.tmp")
# Wine trusts the roots of the host's bundle: the test's certificate joins them in a mount namespace of
# the test program's own, so nothing outside it changes
bundle=/etc/ssl/certs/ca-certificates.crt
[ -f "$bundle" ] || { echo "skipped: no $bundle for Wine's trusted roots"; exit 77; }
cat "$bundle" "$dir/cert.pem" >"$dir/bundle.crt"
unshare -m true 2>/dev/null || { echo "skipped: no mount namespace for the test's trusted root"; exit 77; }
unshare -m sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$dir/bundle.crt" "$bundle" \
  "$EMULATOR" "$TESTS" --gtest_filter='SeamHttps.*' --gtest_color=no </dev/null
