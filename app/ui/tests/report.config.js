// tools/page-report.sh: the start-up hand-shake measured in Debian's Chromium (not part of ./test).
const base = require('./playwright.config');

module.exports = { ...base, testMatch: 'report.run.js', workers: 1, reporter: [['line']] };
