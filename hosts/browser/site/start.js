// Loads the program (qpl1.js and its wasm) onto the page's Module and says on the page, in one
// sentence, what keeps it from starting; the browser's own words go to the console. While the
// wasm comes, the loading line counts its bytes.
const kProgram = './qpl1.js';
const kWasm = './qpl1.wasm';
// The wasm's size, for the loading line's whole (written in by scripts/assemble-site; 0 unknown).
const kWasmBytes = /* size of qpl1.wasm */0;

function showLoading(text) {
  const line = document.getElementById('loading');
  line.textContent = text;
}

export function showProblem(text) {
  document.getElementById('loading').hidden = true;
  const problem = document.getElementById('problem');
  problem.textContent = text;
  problem.hidden = false;
}

function kilobytes(bytes) {
  return Math.round(bytes / 1024).toLocaleString('en') + ' KB';
}

// Why a script the page needs did not load: asked again of the server, which says whether it is
// there and what it is sent as.
async function scriptProblem(url) {
  const name = new URL(url).pathname.split('/').pop();
  let response;
  try {
    response = await fetch(url, { cache: 'no-store' });
  } catch (error) {
    return `The issue's program (${name}) could not be fetched: check the connection, then reload the page.`;
  }
  if (!response.ok) {
    return `The issue's program (${name}) is missing on the server (HTTP ${response.status}): ` +
           'the site is incomplete and must be published again.';
  }
  const type = (response.headers.get('content-type') || 'no type').split(';')[0];
  if (!/javascript/.test(type)) {
    return `The server sends the issue's program (${name}) as ${type}: it must be sent as ` +
           'text/javascript.';
  }
  return `The issue's program (${name}) arrived cut short or broken: reload the page; if this ` +
         'stays, the site must be published again.';
}

// The wasm fetched with its bytes counted as they come, and compiled as it streams.
async function instantiate(url, imports) {
  const name = new URL(url).pathname.split('/').pop();
  let response;
  try {
    response = await fetch(url, { credentials: 'same-origin' });
  } catch (error) {
    throw new PageProblem(`The issue's program (${name}) could not be downloaded: check the ` +
                          'connection, then reload the page.', error);
  }
  if (!response.ok) {
    throw new PageProblem(`The issue's program (${name}) is missing on the server (HTTP ` +
                          `${response.status}): the site is incomplete and must be published ` +
                          'again.');
  }
  // The length a server gives is of what it sends, compressed or not.
  const encoded = response.headers.get('content-encoding');
  const total = (encoded ? 0 : Number(response.headers.get('content-length'))) || kWasmBytes;
  let received = 0;
  let brokenOff = null;
  const reader = response.body.getReader();
  const counted = new ReadableStream({
    async pull(controller) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        brokenOff = error;
        throw error;
      }
      if (chunk.done) {
        controller.close();
        return;
      }
      received += chunk.value.byteLength;
      showLoading(`Loading the issue: ${kilobytes(received)}` +
                  (total ? ` of ${kilobytes(total)}` : '') + '…');
      controller.enqueue(chunk.value);
    },
  });
  const type = (response.headers.get('content-type') || '').split(';')[0].trim();
  try {
    if (type === 'application/wasm') {
      return await WebAssembly.instantiateStreaming(
          new Response(counted, { headers: { 'content-type': 'application/wasm' } }), imports);
    }
    // A server that does not know the wasm's type: compiled once it is all here.
    return await WebAssembly.instantiate(await new Response(counted).arrayBuffer(), imports);
  } catch (error) {
    if (brokenOff) {
      throw new PageProblem(`The download of the issue's program (${name}) broke off after ` +
                            `${kilobytes(received)}: reload the page.`, error);
    }
    if (cspRefusedWasm || /Content.Security.Policy/i.test(String(error && error.message))) {
      throw new PageProblem('This site\'s Content-Security-Policy does not let the page run ' +
                            'WebAssembly: its script-src needs \'wasm-unsafe-eval\'.', error);
    }
    if (error instanceof WebAssembly.LinkError) {
      throw new PageProblem('The issue\'s program does not belong to this page (files of two ' +
                            'builds): reload the page.', error);
    }
    throw new PageProblem(`The issue's program (${name}) arrived broken: reload the page; if ` +
                          'this stays, the site must be published again.', error);
  }
}

class PageProblem extends Error {
  constructor(sentence, cause) {
    super(sentence);
    this.cause = cause;
  }
}

let cspRefusedWasm = false;
document.addEventListener('securitypolicyviolation', (event) => {
  if (event.blockedURI === 'wasm-eval') cspRefusedWasm = true;
});

// Makes the program on `Module` and starts it; what fails is said on the page.
export async function startProgram(Module) {
  const program = new URL(kProgram, import.meta.url).href;
  let create;
  try {
    ({ default: create } = await import(program));
  } catch (error) {
    console.error(error);
    showProblem(await scriptProblem(program));
    return;
  }
  const wasm = new URL(kWasm, import.meta.url).href;
  Module.instantiateWasm = (imports, done) => {
    instantiate(wasm, imports).then(
        (result) => done(result.instance, result.module),
        (problem) => {
          console.error(problem.cause || problem);
          showProblem(problem.message);
        });
    return {};
  };
  showLoading('Loading the issue…');
  try {
    await create(Module);
  } catch (error) {
    console.error(error);
    showProblem('The issue\'s program could not start: reload the page.');
  }
}
