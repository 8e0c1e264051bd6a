// Frame preparation: the whole-cat transform and the sleep side view.

export function preparePose(frame) {
  const f = frame.flags ?? {};
  const e = frame.ease(6);
  this.tailDown += ((f.asleep ? 1 : 0) - this.tailDown) * e;
  this.dragBlend += ((f.dragging ? 1 : 0) - this.dragBlend) * frame.ease(10);
  this.happyBlend += ((f.happy ? 1 : 0) - this.happyBlend) * frame.ease(8);
  this.angryBlend += ((f.angry ? 1 : 0) - this.angryBlend) * frame.ease(8);
  this.cat.position.y = this.dragBlend * 0.15;
  frame.sleepy = this.tailDown;
}
