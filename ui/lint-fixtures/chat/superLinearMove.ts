// lint-expect: regexp/no-super-linear-move
// Trailing blanks: each start inside a long run of them rescans the rest.
export const trimHeading = (text: string) => text.replace(/[\s#]+$/, '');
