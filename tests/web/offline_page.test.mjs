// SPDX-License-Identifier: GPL-2.0-or-later
// The page as an app: Chromium finds it installable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, waitIn } from './harness.mjs';

test('Chromium finds each page installable, its manifest without errors', async () => {
  const browser = await start();
  try {
    for (const name of ['nibblot.html', 'leveledit.html']) {
      const page = await browser.open(name);
      await waitIn(page, name + ' running', () => window.nibblot.ready);
      const cdp = await page.target().createCDPSession();
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], name + ': the manifest\'s errors');
      assert.ok(manifest.url.endsWith('/manifest.webmanifest'), name + ' links the manifest');
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], name);
      await page.close();
    }
  } finally {
    await browser.stop();
  }
});
