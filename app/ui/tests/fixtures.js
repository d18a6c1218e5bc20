// The page tests' `test`: Playwright's, with every browser context of the `page` fixture holding the
// cookie of each program this worker starts (before or during the test), as a browser that opened the
// program's start address would.
const base = require('@playwright/test');
const { admit } = require('./program');

const test = base.test.extend({
  context: async ({ context }, use) => {
    const leave = await admit(context);
    await use(context);
    leave();
  },
});

module.exports = { ...base, test };
