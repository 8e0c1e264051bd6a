// Eyelids: blinks from the state machine, closed while asleep.

export function updateEyes(frame) {
  const sm = this.sm;
  const blinking = frame.now < (sm.blinkUntil ?? 0);
  const target = frame.flags?.asleep ? 1 : blinking ? 1 : this.happyBlend * 0.5;
  this.lid += (target - this.lid) * frame.ease(30);
  const step = Math.round(this.lid * 20) / 20;
  if (step !== this.lastLidStep) {
    this.lastLidStep = step;
    this.layoutFace(step);
  }
  this.mouth?.update();
}
