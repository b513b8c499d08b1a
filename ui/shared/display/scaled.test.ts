import { describe, expect, it } from 'vitest';
import { compactCount, formatScaled, scaleUnit } from './scaled';
import { formatUsdAmount } from './usdAmount';

describe('scaleUnit', () => {
  it.each([
    [0.05, 'kWh', '50.0', 'Wh'],
    [0.0000005, 'kWh', '500', 'µWh'],
    [2, 'kWh', '2.00', 'kWh'],
    [2.5, 'h', '2.50', 't'],
    [0.5, 'h', '30.0', 'min'],
    [0.0001, 'h', '360', 'ms'],
    [0.00000625, 'm²', '6.25', 'mm²'],
    [0.0000125, 'm²', '12.5', 'mm²'],
    [1.44, 'kg', '1.44', 'kg'],
    [0.5, 'kg', '500', 'g'],
    [9.217, 'L', '9.22', 'L'],
    [0.0005, 'L', '500', 'µL'],
    [0, 'kg', '0', 'kg'],
    [Number.NaN, 'L', '0', 'L'],
  ])('%s %s is %s %s', (value, base, text, unit) => {
    expect(scaleUnit(value, base)).toEqual({ value: text, unit });
  });
});

describe('formatScaled and compactCount', () => {
  it.each([
    [formatScaled(0), '0'], [formatScaled(123.4), '123'], [formatScaled(-12.34), '-12.3'], [formatScaled(1.234), '1.23'],
    [compactCount(999.6), '1000'], [compactCount(1500), '1,5K'], [compactCount(12_345_678), '12,3M'],
    [compactCount(2_000_000_000), '2,0B'], [compactCount(Number.POSITIVE_INFINITY), '0'], [compactCount(-2500), '-2,5K'],
    [formatUsdAmount(5), '5.0000 USD'], [formatUsdAmount(0.5), '0.500000 USD'], [formatUsdAmount(10_000), '10000.0000 USD'],
  ])('gives %s', (actual, expected) => {
    expect(actual).toBe(expected);
  });
});
