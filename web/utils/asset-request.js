// Reads one of our own page assets. The desktop shell's web engine refuses
// fetch() on the page scheme, while XMLHttpRequest is served by it, so the
// pages that read packaged files go through here.
//   requestAsset(url, 'json' | 'arraybuffer' | 'text') → the response body

export function requestAsset(url, responseType = 'text') {
  const Xhr = globalThis.XMLHttpRequest;
  if (typeof Xhr !== 'function') {
    return fetch(url).then((response) => {
      if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
      if (responseType === 'json') return response.json();
      if (responseType === 'arraybuffer') return response.arrayBuffer();
      return response.text();
    });
  }
  return new Promise((resolve, reject) => {
    const xhr = new Xhr();
    xhr.open('GET', url);
    xhr.responseType = responseType === 'json' ? 'text' : responseType;
    xhr.onload = () => {
      // Local schemes answer status 0 on success in some engines.
      if (xhr.status !== 0 && (xhr.status < 200 || xhr.status >= 300)) {
        reject(new Error(`${url}: HTTP ${xhr.status}`));
        return;
      }
      if (responseType !== 'json') {
        resolve(xhr.response);
        return;
      }
      try {
        resolve(JSON.parse(xhr.responseText));
      } catch (error) {
        reject(new Error(`${url}: ${error.message}`));
      }
    };
    xhr.onerror = () => reject(new Error(`${url}: 无法读取`));
    xhr.send();
  });
}
