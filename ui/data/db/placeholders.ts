// Numbered placeholders for statements whose values are bound by the host.

/** `($1, $2), ($3, $4)` for 2 rows of 2: the VALUES of a many-row insert, or one row for `IN`. */
export function valueRows(rows: number, columns: number): string {
  const row = (r: number) => `(${Array.from({ length: columns }, (_, c) => `$${r * columns + c + 1}`).join(', ')})`;
  return Array.from({ length: rows }, (_, r) => row(r)).join(', ');
}
