// The touch panel of the control server: destinations and sources as buttons (and a crosspoint
// grid for small matrices), switched through the JSON API and kept live by the event stream.
// Every word it shows comes from the server's text table (GET /api/v1/texts); none is written here.
'use strict';

const api = {
  token: sessionStorage.getItem('qelvo.token') || '',
  clientId: sessionStorage.getItem('qelvo.clientId') || '',
};
if (!api.clientId) {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  api.clientId = 'panel-' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  sessionStorage.setItem('qelvo.clientId', api.clientId);
}

const state = {
  texts: {},
  present: false,
  serverReachable: false,
  outputs: 0,
  inputs: 0,
  routes: [],          // output index -> input index, -1 unknown
  names: { output: [], input: [] },
  signal: { output: [], input: [] },
  locks: new Map(),    // output index -> holder
  wall: new Set(),     // output indexes of stitched groups
  chosen: -1,          // the destination chosen
  pending: new Map(),  // take mode: output -> input
  switching: new Map(),// output -> input asked, until reported
  failed: new Map(),   // output -> message
  view: 'buttons',
  filter: '',
  presets: [],
};

const $ = (id) => document.getElementById(id);

// ---- texts
function t(key, values) {
  let text = Object.prototype.hasOwnProperty.call(state.texts, key) ? state.texts[key] : key;
  if (values) {
    for (const [name, value] of Object.entries(values)) text = text.split('{' + name + '}').join(String(value));
  }
  return text;
}

function applyTexts() {
  document.querySelectorAll('[data-text]').forEach((node) => { node.textContent = t(node.dataset.text); });
  document.querySelectorAll('[data-placeholder]').forEach((node) => { node.placeholder = t(node.dataset.placeholder); });
  document.title = t('panel.title');
}

// ---- HTTP
async function request(method, path, body) {
  for (;;) {
    const headers = { 'X-Client-Id': api.clientId };
    if (api.token) headers.Authorization = 'Bearer ' + api.token;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    let response;
    try {
      response = await fetch(path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    } catch (error) {
      return { status: 0, body: { error: t('panel.reconnecting') } };
    }
    if (response.status === 401) {
      if (!(await askToken())) return { status: 401, body: { error: t('panel.tokenWrong') } };
      continue;
    }
    let parsed = {};
    try { parsed = await response.json(); } catch (error) { parsed = {}; }
    return { status: response.status, body: parsed };
  }
}

// Asks for the access token; requests refused together share one question. False when the
// person cancelled.
let tokenQuestion = null;
function askToken() {
  if (!tokenQuestion) {
    const sent = api.token;
    tokenQuestion = askText(t(sent ? 'panel.tokenWrong' : 'panel.tokenAsk'), '', true).then((token) => {
      tokenQuestion = null;
      if (token === null) return false;
      api.token = token.trim();
      sessionStorage.setItem('qelvo.token', api.token);
      if (socket) reconnectEvents();
      return true;
    });
  }
  return tokenQuestion;
}

// ---- state document and events (ports are counted from 1 on the wire)
// The document of GET /api/v1/state (also the "state" of the "ready" event): "connection"
// {"present"}, "matrix" {"outputs", "inputs"}, "routes" [{"output", "input"}], "outputs" and
// "inputs" [{"number", "name", "signal"}, outputs with "input", "lock" and "wall"], "locks"
// [{"output", "holder"}].
function readState(doc) {
  const matrix = doc.matrix || {};
  const outputs = matrix.outputs ?? 0;
  const inputs = matrix.inputs ?? 0;
  const sizeChanged = outputs !== state.outputs || inputs !== state.inputs;
  state.outputs = outputs;
  state.inputs = inputs;
  state.present = Boolean(doc.connection && doc.connection.present);
  state.routes = new Array(outputs).fill(-1);
  for (const route of doc.routes || []) {
    if (route.output >= 1 && route.output <= outputs) state.routes[route.output - 1] = route.input ? route.input - 1 : -1;
  }
  state.names.output = portField(doc.outputs, outputs, 'name', '');
  state.names.input = portField(doc.inputs, inputs, 'name', '');
  state.signal.output = portField(doc.outputs, outputs, 'signal', false).map(Boolean);
  state.signal.input = portField(doc.inputs, inputs, 'signal', false).map(Boolean);
  state.locks = new Map();
  for (const lock of doc.locks || []) state.locks.set(lock.output - 1, lock.holder || '');
  state.wall = new Set();
  portField(doc.outputs, outputs, 'wall', false).forEach((stitched, output) => { if (stitched) state.wall.add(output); });
  if (sizeChanged) {
    state.chosen = -1;
    state.pending.clear();
    state.switching.clear();
    state.failed.clear();
    buildPorts();
  }
  renderAll();
}

// One field of every port of a list of the state document, by the port's number.
function portField(list, count, field, missing) {
  const values = new Array(count).fill(missing);
  for (const port of list || []) {
    if (port && port.number >= 1 && port.number <= count && port[field] !== undefined && port[field] !== null) values[port.number - 1] = port[field];
  }
  return values;
}

function sideOf(word) { return word === 'input' ? 'input' : 'output'; }

function onEvent(event) {
  switch (event.event) {
  case 'ready':
    readState(event.state || {});
    break;
  case 'route': {
    const output = event.output - 1;
    if (output < 0 || output >= state.outputs) break;
    state.routes[output] = event.input ? event.input - 1 : -1;
    if (state.switching.has(output)) {
      const asked = state.switching.get(output);
      state.switching.delete(output);
      if (asked !== state.routes[output]) fail(output, t('panel.notTaken'));
    }
    renderOutput(output);
    renderInputs();
    renderGrid();
    break;
  }
  case 'name': {
    const side = sideOf(event.side);
    const index = event.number - 1;
    if (index >= 0 && index < state.names[side].length) {
      state.names[side][index] = event.name || '';
      if (side === 'output') renderOutput(index); else { renderInput(index); renderOutputs(); }
      renderGrid();
    }
    break;
  }
  case 'signal':
  case 'board': {
    // Every board event carries the port's signal state; "signal" is the one of a timing change.
    const side = sideOf(event.side);
    const index = event.number - 1;
    if (typeof event.signal === 'boolean' && index >= 0 && index < state.signal[side].length) {
      state.signal[side][index] = event.signal;
      if (side === 'output') renderOutput(index); else renderInput(index);
    }
    break;
  }
  case 'lock': {
    const output = event.output - 1;
    if (output < 0 || output >= state.outputs) break;
    if (event.holder) state.locks.set(output, event.holder); else state.locks.delete(output);
    renderOutput(output);
    renderActions();
    break;
  }
  case 'connection':
    // Back, or back with another size: the whole state again.
    state.present = Boolean(event.present);
    if (state.present) loadState();
    renderBanner();
    break;
  default:
    break;
  }
}

// ---- event stream, reconnecting with a growing wait
let socket = null;
let reconnectDelay = 500;
let reconnectTimer = 0;

function eventsUrl() {
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const query = new URLSearchParams({ client: api.clientId });
  if (api.token) query.set('token', api.token);
  return scheme + '//' + location.host + '/api/v1/events?' + query.toString();
}

function connectEvents() {
  clearTimeout(reconnectTimer);
  socket = new WebSocket(eventsUrl());
  socket.onopen = () => {
    reconnectDelay = 500;
    state.serverReachable = true;
    renderBanner();
  };
  socket.onmessage = (message) => {
    try { onEvent(JSON.parse(message.data)); } catch (error) { /* a line we do not know */ }
  };
  socket.onclose = (close) => {
    state.serverReachable = false;
    renderBanner();
    // Refused (1008): the state request asks for the token when that is why.
    const asked = close.code === 1008 ? request('GET', '/api/v1/state') : Promise.resolve();
    asked.then(() => {
      reconnectTimer = setTimeout(connectEvents, reconnectDelay);
      reconnectDelay = Math.min(reconnectDelay * 2, 8000);
    });
  };
}

function reconnectEvents() {
  if (socket) {
    socket.onclose = null;
    socket.close();
  }
  connectEvents();
}

async function loadState() {
  const answer = await request('GET', '/api/v1/state');
  if (answer.status === 200) readState(answer.body);
  else toast(answer.body.error || t('panel.failed'), true);
}

// ---- switching
function fail(output, message) {
  state.failed.set(output, message);
  renderOutput(output);
  setTimeout(() => {
    if (state.failed.get(output) === message) {
      state.failed.delete(output);
      renderOutput(output);
    }
  }, 5000);
}

async function switchRoutes(routes, wholeGroup) {
  const body = { routes: routes.map((r) => ({ output: r.output + 1, input: r.input + 1 })) };
  if (wholeGroup) body.wall = 'group';
  // The request leaves before the page paints "switching", so that a tap reaches the wire at once.
  const asked = request('POST', '/api/v1/routes', body);
  for (const route of routes) {
    state.switching.set(route.output, route.input);
    state.failed.delete(route.output);
    renderOutput(route.output);
  }
  renderGrid();
  const answer = await asked;
  if (answer.status === 200) {
    for (const reported of answer.body.routes || []) {
      const output = reported.output - 1;
      if (output >= 0 && output < state.outputs && reported.input) {
        state.routes[output] = reported.input - 1;
        state.switching.delete(output);
        renderOutput(output);
      }
    }
  } else {
    const message = answer.body.error || t('panel.failed');
    for (const route of routes) state.switching.delete(route.output);
    if (answer.status === 409 && answer.body.reason === 'wall' && !wholeGroup) {
      // The server read the wall after this page read the state: the outputs say so from now on.
      routes.forEach((route) => { state.wall.add(route.output); renderOutput(route.output); });
      if (await askYesNo(t('panel.wallAsk', { text: message }))) return switchRoutes(routes, true);
    } else {
      routes.forEach((route) => fail(route.output, message));
      toast(message, true);
    }
  }
  if (state.chosen >= 0) renderInputs();
  renderGrid();
}

function chooseSource(input, event) {
  window.qelvoLastTap = performance.timeOrigin + event.timeStamp;
  if (state.chosen < 0) {
    toast(t('panel.chooseDestination'));
    return;
  }
  routeOrHold(state.chosen, input);
}

function routeOrHold(output, input) {
  if ($('take-mode').checked) {
    if (state.routes[output] === input) state.pending.delete(output); else state.pending.set(output, input);
    renderOutput(output);
    renderInputs();
    renderPending();
    renderGrid();
    return;
  }
  switchRoutes([{ output, input }], false);
}

// ---- building and painting
const outputButtons = [];
const inputButtons = [];

function portButton(side, index) {
  const button = document.createElement('button');
  button.className = 'port';
  button.type = 'button';
  button.dataset.side = side;
  button.dataset.number = String(index + 1);
  button.innerHTML = '<span class="num"></span><span class="name"></span><span class="state"></span><span class="dot"></span>';
  button.querySelector('.num').textContent = String(index + 1);
  return button;
}

function buildPorts() {
  const outputList = $('output-list');
  const inputList = $('input-list');
  outputList.replaceChildren();
  inputList.replaceChildren();
  outputButtons.length = 0;
  inputButtons.length = 0;
  for (let output = 0; output < state.outputs; ++output) {
    const button = portButton('output', output);
    button.addEventListener('click', () => {
      state.chosen = state.chosen === output ? -1 : output;
      renderOutputs();
      renderInputs();
      renderActions();
    });
    outputButtons.push(button);
    outputList.append(button);
  }
  for (let input = 0; input < state.inputs; ++input) {
    const button = portButton('input', input);
    button.addEventListener('click', (event) => chooseSource(input, event));
    inputButtons.push(button);
    inputList.append(button);
  }
  const gridAllowed = state.outputs > 0 && state.outputs <= 16 && state.inputs <= 16;
  $('view-grid').hidden = !gridAllowed;
  if (!gridAllowed && state.view === 'grid') setView('buttons');
  buildGrid();
  applyFilter();
}

function portName(side, index) {
  const name = state.names[side][index];
  return name || t(side === 'output' ? 'panel.output' : 'panel.input', { n: index + 1 });
}

function renderOutput(output) {
  const button = outputButtons[output];
  if (!button) return;
  const holder = state.locks.get(output);
  const routed = state.routes[output];
  let line = routed >= 0 ? t('panel.from', { n: routed + 1, name: portName('input', routed) }) : t('panel.noSource');
  if (state.pending.has(output)) line = t('panel.pendingTo', { n: state.pending.get(output) + 1 });
  if (state.switching.has(output)) line = t('panel.switching');
  if (state.failed.has(output)) line = state.failed.get(output);
  else if (holder && !state.switching.has(output)) line = holder === api.clientId ? t('panel.lockedByYou') : t('panel.lockedBy', { holder });
  button.querySelector('.name').textContent = portName('output', output);
  button.querySelector('.state').textContent = line;
  button.title = portName('output', output) + (state.wall.has(output) ? ' \u2014 ' + t('panel.wall') : '');
  const classes = button.classList;
  classes.toggle('chosen', output === state.chosen);
  classes.toggle('signal', Boolean(state.signal.output[output]));
  classes.toggle('pending', state.pending.has(output));
  classes.toggle('switching', state.switching.has(output));
  classes.toggle('failed', state.failed.has(output));
  classes.toggle('locked', Boolean(holder));
  classes.toggle('locked-other', Boolean(holder) && holder !== api.clientId);
  classes.toggle('wall', state.wall.has(output));
}

function renderInput(input) {
  const button = inputButtons[input];
  if (!button) return;
  const chosen = state.chosen;
  const current = chosen >= 0 ? (state.pending.has(chosen) ? state.pending.get(chosen) : state.routes[chosen]) : -1;
  let feeds = 0;
  for (const routed of state.routes) if (routed === input) ++feeds;
  button.querySelector('.name').textContent = portName('input', input);
  button.title = portName('input', input);
  button.querySelector('.state').textContent = feeds ? t('panel.feeds', { count: feeds }) : '';
  button.classList.toggle('lit', input === current);
  button.classList.toggle('pending', chosen >= 0 && state.pending.get(chosen) === input);
  button.classList.toggle('signal', Boolean(state.signal.input[input]));
}

function renderOutputs() { for (let i = 0; i < outputButtons.length; ++i) renderOutput(i); }
function renderInputs() { for (let i = 0; i < inputButtons.length; ++i) renderInput(i); }

function renderActions() {
  const chosen = state.chosen;
  const holder = chosen >= 0 ? state.locks.get(chosen) : undefined;
  const lock = $('lock');
  lock.disabled = chosen < 0 || (holder !== undefined && holder !== '' && holder !== api.clientId);
  lock.textContent = holder ? t('panel.unlock') : t('panel.lock');
  $('rename-output').disabled = chosen < 0;
  $('rename-input').disabled = chosen < 0 || state.routes[chosen] < 0;
}

function renderPending() {
  const bar = $('pending-bar');
  bar.hidden = state.pending.size === 0;
  $('pending-text').textContent = t('panel.pending', { count: state.pending.size });
}

function renderBanner() {
  const banner = $('banner');
  let text = '';
  if (!state.serverReachable) text = t('panel.reconnecting');
  else if (!state.present) text = t('panel.deviceAbsent');
  banner.hidden = !text;
  banner.textContent = text;
  banner.classList.toggle('info', state.serverReachable);
}

function renderAll() {
  renderOutputs();
  renderInputs();
  renderActions();
  renderPending();
  renderBanner();
  renderGrid();
}

// ---- crosspoint grid: sources down, destinations across
function buildGrid() {
  const grid = $('grid');
  grid.replaceChildren();
  if ($('view-grid').hidden) return;
  const head = grid.createTHead().insertRow();
  head.append(document.createElement('th'));
  for (let output = 0; output < state.outputs; ++output) {
    const th = document.createElement('th');
    th.textContent = String(output + 1);
    head.append(th);
  }
  const body = grid.createTBody();
  for (let input = 0; input < state.inputs; ++input) {
    const row = body.insertRow();
    const th = document.createElement('th');
    row.append(th);
    for (let output = 0; output < state.outputs; ++output) {
      const cell = row.insertCell();
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.output = String(output + 1);
      button.dataset.input = String(input + 1);
      button.addEventListener('click', (event) => {
        window.qelvoLastTap = performance.timeOrigin + event.timeStamp;
        routeOrHold(output, input);
      });
      cell.append(button);
    }
  }
  renderGrid();
}

function renderGrid() {
  const grid = $('grid');
  if (!grid.tBodies.length) return;
  const head = grid.tHead.rows[0];
  for (let output = 0; output < state.outputs; ++output) head.cells[output + 1].title = portName('output', output);
  const rows = grid.tBodies[0].rows;
  for (let input = 0; input < rows.length; ++input) {
    const row = rows[input];
    row.cells[0].textContent = (input + 1) + ' ' + portName('input', input);
    for (let output = 0; output < state.outputs; ++output) {
      const cell = row.cells[output + 1];
      cell.classList.toggle('on', state.routes[output] === input);
      cell.classList.toggle('pending', state.pending.get(output) === input);
      cell.classList.toggle('switching', state.switching.get(output) === input);
      cell.firstChild.title = portName('input', input) + ' \u2192 ' + portName('output', output);
    }
  }
}

function setView(view) {
  state.view = view;
  $('buttons-view').hidden = view !== 'buttons';
  $('grid-view').hidden = view !== 'grid';
  $('view-buttons').setAttribute('aria-pressed', String(view === 'buttons'));
  $('view-grid').setAttribute('aria-pressed', String(view === 'grid'));
}

// ---- filter by number or name
function matches(side, index, words) {
  if (!words) return true;
  const number = String(index + 1);
  const name = portName(side, index).toLowerCase();
  return number === words || number.startsWith(words) && /^\d+$/.test(words) || name.includes(words);
}

function applyFilter() {
  const words = state.filter.trim().toLowerCase();
  outputButtons.forEach((button, index) => { button.hidden = !matches('output', index, words); });
  inputButtons.forEach((button, index) => { button.hidden = !matches('input', index, words); });
}

// ---- dialogs and messages
let toastTimer = 0;
function toast(text, error) {
  const box = $('toast');
  box.textContent = text;
  box.classList.toggle('error', Boolean(error));
  box.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { box.hidden = true; }, 4000);
}

function openDialog(text, value, withInput) {
  const dialog = $('dialog');
  $('dialog-text').textContent = text;
  const input = $('dialog-input');
  input.hidden = !withInput;
  input.value = value || '';
  return new Promise((resolve) => {
    dialog.onclose = () => resolve(dialog.returnValue === 'ok' ? input.value : null);
    dialog.returnValue = '';
    dialog.showModal();
    if (withInput) input.select();
  });
}

const askText = (text, value, secret) => {
  $('dialog-input').type = secret ? 'password' : 'text';
  return openDialog(text, value, true);
};
const askYesNo = async (text) => (await openDialog(text, '', false)) !== null;

async function rename(side, index) {
  const name = await askText(t('panel.renameAsk', { port: t(side === 'output' ? 'panel.output' : 'panel.input', { n: index + 1 }) }), state.names[side][index]);
  if (name === null) return;
  const answer = await request('PUT', '/api/v1/names/' + side + 's/' + (index + 1), { name });
  if (answer.status !== 200) toast(answer.body.error || t('panel.failed'), true);
}

async function toggleLock() {
  const output = state.chosen;
  if (output < 0) return;
  const locked = !state.locks.get(output);
  const answer = await request('PUT', '/api/v1/locks/' + (output + 1), { locked });
  if (answer.status !== 200) toast(answer.body.error || t('panel.failed'), true);
}

// ---- presets
async function showPresets() {
  const drawer = $('presets');
  drawer.hidden = false;
  const answer = await request('GET', '/api/v1/presets');
  const list = $('preset-list');
  list.replaceChildren();
  const presets = answer.status === 200 ? answer.body.presets || [] : [];
  if (!presets.length) {
    const empty = document.createElement('p');
    empty.textContent = answer.status === 200 ? t('panel.noPresets') : (answer.body.error || t('panel.failed'));
    list.append(empty);
  }
  for (const preset of presets) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'port preset';
    button.innerHTML = '<span class="num"></span><span class="name"></span><span class="state"></span>';
    button.querySelector('.num').textContent = '\u25B6';
    button.querySelector('.name').textContent = preset.name;
    button.querySelector('.state').textContent = t('panel.presetRoutes', { count: (preset.routes || []).length });
    button.addEventListener('click', async () => {
      const recalled = await request('POST', '/api/v1/presets/' + encodeURIComponent(preset.name) + '/recall', {});
      if (recalled.status === 200) toast(recalled.body.message || t('panel.recalled', { name: preset.name }));
      else toast(recalled.body.error || t('panel.failed'), true);
    });
    list.append(button);
  }
}

// ---- start
async function start() {
  const language = (navigator.language || 'en').toLowerCase().startsWith('zh') ? 'zh' : 'en';
  document.documentElement.lang = language;
  const texts = await request('GET', '/api/v1/texts?lang=' + language);
  if (texts.status === 200) state.texts = texts.body.texts || texts.body;
  applyTexts();
  $('filter').addEventListener('input', (event) => { state.filter = event.target.value; applyFilter(); });
  $('view-buttons').addEventListener('click', () => setView('buttons'));
  $('view-grid').addEventListener('click', () => setView('grid'));
  $('take-mode').addEventListener('change', () => {
    if (!$('take-mode').checked) {
      state.pending.clear();
      renderAll();
    }
  });
  $('take').addEventListener('click', () => {
    const routes = Array.from(state.pending, ([output, input]) => ({ output, input }));
    state.pending.clear();
    renderPending();
    if (routes.length) switchRoutes(routes, false);
  });
  $('clear').addEventListener('click', () => { state.pending.clear(); renderAll(); });
  $('lock').addEventListener('click', toggleLock);
  $('rename-output').addEventListener('click', () => state.chosen >= 0 && rename('output', state.chosen));
  $('rename-input').addEventListener('click', () => state.chosen >= 0 && state.routes[state.chosen] >= 0 && rename('input', state.routes[state.chosen]));
  $('show-presets').addEventListener('click', showPresets);
  $('close-presets').addEventListener('click', () => { $('presets').hidden = true; });
  setView('buttons');
  renderBanner();
  await loadState();
  connectEvents();
  // Presets show only where the server keeps them.
  const presets = await request('GET', '/api/v1/presets');
  $('show-presets').hidden = presets.status !== 200;
}

start();
