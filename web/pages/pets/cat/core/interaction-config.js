// Timing of the cat's reactions to the user's keys and pointer, and the
// thresholds of its moods. Times are milliseconds unless the name says otherwise.

export const FERNWICK_TIMING = Object.freeze({
  RISE_MS: 36,
  FALL_MS: 54,
  STRIKE_MS: 90,
  DWELL_MS: 125,
  HOVER_MS: 820,
  LOOKING_MS: 1150,
  TYPING_MS: 2800,
  MOUSE_ON_MS: 1450,
  MOUSING_MS: 2050,
  HOLD_MAX_MS: 1400,
  HOLD_SWEEP_MS: 175,
  HAPPY_AFTERGLOW_MS: 1100,
  BLINK_DURATION_MS: 145,
  BLINK_MIN_GAP_MS: 2800,
  BLINK_MAX_GAP_MS: 5900,
  WAKE_BLINK_MS: 350,
  WAKE_BOUNCE_MS: 420,
  IDLE_ACT_MIN_GAP_MS: 6000,
  IDLE_ACT_MAX_GAP_MS: 14000,
  HALF_RATE_IDLE_MS: 2500,
  MOUSE_DEADZONE_PX: 2,
  CHIP_FADE_IN_MS: 80,
  CHIP_MIN_TAP_MS: 160,
  CHIP_FADE_OUT_MS: 240,
});

export const CAT_RESPONSE_SETTINGS = Object.freeze({
  frustrationStart: 0.72,
  frustrationStop: 0.25,
  frustrationHoldMs: 2600,
  frustrationParticleGapMs: 900,
  MOUSE_FOCUS_CLICK_RATE: 3.2,
  ENTER_NOD_MS: 260,
  TAIL_POKE_LOOK_MS: 950,
  reliefKeyRate: 5.5,
  reliefQuietMs: 480,
  reliefDurationMs: 1050,
});
