// Page tests in Debian's Chromium (no browser download), against the Linux program's loopback host.
const { defineConfig } = require('@playwright/test');

module.exports = defineConfig({
  testDir: '.',
  testMatch: '*.test.js',
  // generous: the program under test is built with sanitizers, and a CI machine may be busy
  timeout: 90000,
  workers: 3,
  fullyParallel: true,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    launchOptions: {
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      // this machine's network is closed: no background connections, no first-run work
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-quic', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
    },
  },
});
