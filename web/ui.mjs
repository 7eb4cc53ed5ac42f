// What the page's modules share: finding and making elements, numbers and
// sizes as the page writes them, a message as a list item, and the live
// region that reads out what a change did.

export const $ = (id) => document.getElementById(id);

export const count = new Intl.NumberFormat();

export const plural = (n, one, many) => `${count.format(n)} ${n === 1 ? one : many}`;

export function bytesText(bytes) {
  if (bytes < 1000) return `${count.format(bytes)} bytes`;
  const units = ['kB', 'MB', 'GB'];
  let value = bytes / 1000;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return `${value.toFixed(value < 10 ? 2 : 1)} ${units[unit]}`;
}

/** Hundredths of a second as seconds: "0.96 s". */
export const secondsText = (hundredths) => `${Math.floor(hundredths / 100)}.${String(hundredths % 100).padStart(2, '0')} s`;

export function element(tag, text, attributes = {}) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  return made;
}

/** A warning or an error as an item of a list of messages. */
export function messageItem(kind, text, label = kind === 'error' ? 'Error:' : 'Warning:') {
  const li = element('li', undefined, { class: kind });
  li.append(element('span', label, { class: 'label' }), element('span', text, { class: 'text' }));
  return li;
}

export function announce(text) {
  const announcer = $('announcer');
  announcer.textContent = '';
  // A new text node, so that a repeated message is read again.
  requestAnimationFrame(() => {
    announcer.textContent = text;
  });
}
