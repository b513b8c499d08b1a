// The climate page's figures: what the user's own chats saved, and a
// projection for a number of requests a day.
import type { GreenAiFormulas } from '../data/billing/greenAiFormulas';
import { formatFixed } from './numbers';

export const GREEN_EQUIVALENTS = {
  kgCo2PerCarYear: 1464,
  kWhPerHomeMonth: 1333,
  kgCo2PerOsloBergenFlight: 50,
  litersPerShower: 70,
  kWhPerEvFullCharge: 75,
  kWhPerPhoneCharge: 0.012,
  gCo2PerCarKm: 122,
} as const;

export const SIMULATOR = {
  requestsPerDay: { initial: 10_000, min: 100, max: 1_000_000, step: 100 },
  tokensPerRequest: { initial: 4_000, min: 100, max: 32_000, step: 100 },
} as const;

export interface PersonalFigures {
  tokens: number;
  kwh: number;
  waterL: number;
  co2Kg: number;
  treeYears: number;
}

export interface ScaleFigures {
  tokens: number;
  kwh: number;
  waterL: number;
  co2Kg: number;
  trees: number;
  serversSaved: number;
  withoutKwh: number;
}

export function personalFigures(saved: number, f: GreenAiFormulas): PersonalFigures {
  return {
    tokens: saved,
    kwh: saved / f.tokensPerKwh,
    waterL: saved / f.tokensPerLiterWater,
    co2Kg: saved / f.tokensPerKgCo2,
    treeYears: saved / f.tokensPerTreePerYear,
  };
}

export function scaleFigures(requestsPerDay: number, tokensPerRequest: number, f: GreenAiFormulas): ScaleFigures {
  const daily = requestsPerDay * tokensPerRequest;
  const yearly = daily * f.compressionRatioDefault * 365;
  return {
    tokens: yearly,
    kwh: yearly / f.tokensPerKwh,
    waterL: yearly / f.tokensPerLiterWater,
    co2Kg: yearly / f.tokensPerKgCo2,
    trees: yearly / f.tokensPerTreePerYear,
    serversSaved: yearly / f.tokensPerServerUnit,
    withoutKwh: (daily * 365) / f.tokensPerKwh,
  };
}

export const compressionPercent = (f: GreenAiFormulas) => Math.round(f.compressionRatioDefault * 100);

export function savedServers(scale: ScaleFigures, f: GreenAiFormulas): number {
  return Math.min(f.serversPerFigure, Math.max(0, Math.round(scale.serversSaved)));
}

export interface Equivalents {
  carKm: number;
  phoneCharges: number;
  carYears: number;
  homes: number;
  flights: number;
  showers: number;
  bottles: number;
  evCharges: number;
}

export function equivalents(co2Kg: number, kwh: number, litres: number): Equivalents {
  const e = GREEN_EQUIVALENTS;
  return {
    carKm: (co2Kg * 1000) / e.gCo2PerCarKm,
    phoneCharges: kwh / e.kWhPerPhoneCharge,
    carYears: co2Kg / e.kgCo2PerCarYear,
    homes: kwh / e.kWhPerHomeMonth,
    flights: co2Kg / e.kgCo2PerOsloBergenFlight,
    showers: litres / e.litersPerShower,
    bottles: litres * 2,
    evCharges: kwh / e.kWhPerEvFullCharge,
  };
}

/** The hero's CO2 figure; the unit text is left out for grams. */
export function heroCo2(kg: number, locale: string): { value: string; grams: boolean } {
  if (kg > 0 && kg < 0.01) return { value: `${formatFixed(kg * 1000, 1, locale)} g`, grams: true };
  return { value: formatFixed(kg, kg < 1 ? 3 : kg < 100 ? 2 : 1, locale), grams: false };
}

export function treesText(trees: number, locale: string, formatIntFn: (v: number, l: string) => string): string {
  if (trees === 0) return '0';
  if (trees < 0.0001) return trees.toExponential(2);
  if (trees < 0.01) return formatFixed(trees, 4, locale);
  if (trees < 1) return formatFixed(trees, 3, locale);
  if (trees < 100) return formatFixed(trees, 2, locale);
  return formatIntFn(trees, locale);
}

/** The personal tiles: small figures move to the next smaller unit (kWh × 1000 is Wh). */
export function personalTiles(p: PersonalFigures, locale: string) {
  return {
    energy: p.kwh < 0.001 ? `${formatFixed(p.kwh * 1000, 2, locale)} Wh` : `${formatFixed(p.kwh, 4, locale)} kWh`,
    water: p.waterL < 0.01 ? `${formatFixed(p.waterL * 1000, 1, locale)} mL` : `${formatFixed(p.waterL, 3, locale)} L`,
    co2: p.co2Kg < 0.001 ? `${formatFixed(p.co2Kg * 1000, 2, locale)} g` : `${formatFixed(p.co2Kg, 4, locale)} kg`,
    trees: formatFixed(p.treeYears, p.treeYears < 0.01 ? 4 : 3, locale),
  };
}
