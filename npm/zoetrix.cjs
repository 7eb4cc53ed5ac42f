// zoetrix for require(): the functions of the ES module zoetrix.mjs, which
// is imported on the first call (each of them returns a promise anyway);
// `version` and `ZoetrixError` are here at once. An error the ES module
// throws passes `instanceof ZoetrixError` of this one too.
'use strict';

const BRAND = Symbol.for('zoetrix.ZoetrixError');

class ZoetrixError extends Error {
  constructor(kind, message, input = -1) {
    super(message.replace(/\n$/, ''));
    this.name = 'ZoetrixError';
    this.kind = kind;
    this.input = input;
  }

  static [Symbol.hasInstance](value) {
    return value?.[BRAND] === true;
  }
}
Object.defineProperty(ZoetrixError.prototype, BRAND, { value: true });

let esModule = null;
const loaded = () => (esModule ??= import('./zoetrix.mjs'));

module.exports = {
  version: '@ZOETRIX_VERSION@',
  ZoetrixError,
  merge: async (inputs, options) => (await loaded()).merge(inputs, options),
  inspect: async (input, options) => (await loaded()).inspect(input, options),
  load: async (options) => (await loaded()).load(options),
};
