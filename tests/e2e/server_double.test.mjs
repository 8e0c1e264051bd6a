// The standalone server double answers the account paths on the local API
// address and can be steered from outside the process.
import test from 'node:test';
import assert from 'node:assert/strict';
import { startServerDouble } from './support/server_double.mjs';

test('server double: login, account info and the control paths', async (t) => {
  const api = await startServerDouble();
  t.after(() => api.stop());
  assert.equal(api.baseUrl, 'http://127.0.0.1:10001/server-api/c');

  const post = (route, body, token) =>
    fetch(api.baseUrl + route, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });

  const login = await (
    await post('/account/officialAccountLogin', { captcha: '1234', loginPlatform: 'fernWick' })
  ).json();
  assert.equal(login.code, 200);
  assert.equal(typeof login.body.token, 'string');

  const info = await (await post('/account/info', undefined, login.body.token)).json();
  assert.equal(info.body.subAccountId, 42);
  assert.equal(info.body.password, undefined);

  const seen = await api.requests();
  assert.deepEqual(
    seen.map((r) => r.route),
    ['/account/officialAccountLogin', '/account/info'],
  );
  assert.equal(seen[1].headers.authorization, `Bearer ${login.body.token}`);

  await api.fault('/account/info', 'httpError', { status: 404, message: 'gone' });
  const missing = await post('/account/info', undefined, login.body.token);
  assert.equal(missing.status, 404);
  assert.deepEqual(await missing.json(), { body: null, code: 404, message: 'gone' });

  await api.fault('/account/info', 'codeAsText');
  const text = await (await post('/account/info', undefined, login.body.token)).json();
  assert.equal(text.code, '200');

  await api.reset();
  assert.deepEqual(await api.requests(), []);
  const refused = await (await post('/account/info', undefined, login.body.token)).json();
  assert.equal(refused.code, 401);
});
