// lint-expect: regexp/no-super-linear-backtracking
// Blanks can belong to either quantifier, so a failing line backtracks quadratically.
export const HEADING = /^(#{1,6})[ \t]+(.*)$/;
