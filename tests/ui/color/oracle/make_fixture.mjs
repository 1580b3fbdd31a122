// Writes the expected colour values that tests/ui/color checks our generator against.
// Regenerate from this folder with:  npm ci && node make_fixture.mjs > ../scheme_fixture.json
import * as mcu from "@material/material-color-utilities";

const hex = (argb) => "0x" + (argb >>> 0).toString(16).toUpperCase().padStart(8, "0");

// The brand seed first, then seeds picked to reach different corners of the gamut.
const seeds = [
  0xff14b8a6, // brand teal
  0xffd32f2f, // red
  0xff1e63e9, // blue
  0xfff4d03f, // yellow
  0xff7a7f85, // grey, very low chroma
  0xff3b0a57, // dark purple
  0xff00ff00, // pure green, far outside most palettes' reach
];

const roleNames = Object.getOwnPropertyNames(mcu.MaterialDynamicColors).filter(
  (name) => mcu.MaterialDynamicColors[name] instanceof mcu.DynamicColor,
);

const schemes = [];
for (const seed of seeds) {
  for (const dark of [false, true]) {
    const scheme = new mcu.SchemeTonalSpot(mcu.Hct.fromInt(seed), dark, 0);
    const roles = {};
    for (const name of roleNames) roles[name] = hex(mcu.MaterialDynamicColors[name].getArgb(scheme));
    schemes.push({ seed: hex(seed), dark, roles });
  }
}

// A fixed pseudo-random walk so the tables are stable between runs.
let state = 20240611;
const next = () => {
  state = (Math.imul(state, 1103515245) + 12345) >>> 0;
  return state / 4294967296;
};

const fromArgb = [];
for (let i = 0; i < 120; i++) {
  const argb = (0xff000000 | Math.floor(next() * 0x1000000)) >>> 0;
  const hct = mcu.Hct.fromInt(argb);
  fromArgb.push({ argb: hex(argb), hue: hct.hue, chroma: hct.chroma, tone: hct.tone });
}
for (const argb of [0xff000000, 0xffffffff, 0xff808080, 0xffff0000, 0xff00ff00, 0xff0000ff]) {
  const hct = mcu.Hct.fromInt(argb);
  fromArgb.push({ argb: hex(argb), hue: hct.hue, chroma: hct.chroma, tone: hct.tone });
}

const solve = [];
for (let i = 0; i < 400; i++) {
  const hue = next() * 360;
  // Mix reachable and unreachable chroma so both solver paths are covered.
  const chroma = i % 4 === 0 ? 150 * next() + 50 : next() * 60;
  const tone = next() * 100;
  solve.push({ hue, chroma, tone, argb: hex(mcu.Hct.from(hue, chroma, tone).toInt()) });
}
for (const [hue, chroma, tone] of [[0, 0, 50], [120, 40, 0], [120, 40, 100], [359.99, 10, 99.99], [30, 200, 1]]) {
  solve.push({ hue, chroma, tone, argb: hex(mcu.Hct.from(hue, chroma, tone).toInt()) });
}

const keyColors = [];
for (let i = 0; i < 60; i++) {
  const hue = next() * 360;
  const chroma = next() * 120;
  keyColors.push({ hue, chroma, argb: hex(mcu.TonalPalette.fromHueAndChroma(hue, chroma).keyColor.toInt()) });
}

// Contrast helpers, including ratios that the scheme roles never need at standard contrast.
const contrast = [];
for (let tone = 0; tone <= 100; tone += 2.5) {
  for (const ratio of [1, 1.5, 3, 4.5, 7, 11, 21]) {
    contrast.push({
      tone,
      ratio,
      lighter: mcu.Contrast.lighter(tone, ratio),
      darker: mcu.Contrast.darker(tone, ratio),
      foreground: mcu.DynamicColor.foregroundTone(tone, ratio),
    });
  }
}

const fixture = {
  source: "@material/material-color-utilities 0.3.0, SchemeTonalSpot, contrast level 0",
  schemes,
  hct_from_argb: fromArgb,
  hct_solve: solve,
  key_colors: keyColors,
  contrast,
};
process.stdout.write(JSON.stringify(fixture, null, 1) + "\n");
