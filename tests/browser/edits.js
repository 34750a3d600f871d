"use strict";
// Edits of a generated document that the browser tests damage it by. The
// k-th block of a kind is the element with index k, since every mass of a
// generated document has a place.

function blockAt(text, head, k) {
  let at = -1;
  for (let i = 0; i <= k; i++) at = text.indexOf(head, at + 1);
  if (at < 0) throw new Error(`no block ${k} of ${JSON.stringify(head)}`);
  return at;
}
function swapFirstTwoVertices(text, k) {
  const at = blockAt(text, "\ttriangle\n\t{", k);
  const first = text.indexOf("\t\t\tvertex", at), second = text.indexOf("\t\t\tvertex", first + 1);
  const end = text.indexOf("\n", second) + 1;
  const a = text.slice(first, second), b = text.slice(second, end);
  return text.slice(0, first) + b + a + text.slice(end);
}
function deleteTriangle(text, k) {
  const at = blockAt(text, "\ttriangle\n\t{", k);
  return text.slice(0, at) + text.slice(text.indexOf("\n\t}\n", at) + 4);
}
// The object block of `name` placed at `at`, whatever its body's constants.
function moveMass(text, name, at) {
  const named = text.indexOf(`name\t\t{ "${name}" }`);
  const from = text.lastIndexOf("\tposition {", named), to = text.indexOf("\tvelocity", from);
  if (named < 0 || from < 0 || to > named) throw new Error(`no object ${name}`);
  return text.slice(0, from) + `\tposition { vector { ${at.join(", ")} } }\n` + text.slice(to);
}
// The connection block of the spring `name` gone.
function removeSpring(text, name) {
  const named = text.indexOf(`name\t\t{ "${name}" }`);
  const from = text.lastIndexOf("connection\n{", named), to = text.indexOf("\n}\n", named) + 3;
  if (named < 0 || from < 0) throw new Error(`no spring ${name}`);
  return text.slice(0, from) + text.slice(to);
}
// A closing brace with no block before a connection's.
const strayBrace = (text) => text.replace("\nconnection\n{", "\n}\nconnection\n{");

module.exports = { blockAt, swapFirstTwoVertices, deleteTriangle, moveMass, removeSpring, strayBrace };
