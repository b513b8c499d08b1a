// The app's first render replaces the loading screen of index.html with its
// own copy; the tile's pulse goes on from where it was instead of restarting.
const pulse = (root: HTMLElement) => root.querySelector('.animate-pulse')?.getAnimations?.()[0];

export function carryOnLoadingPulse(root: HTMLElement): void {
  const startTime = pulse(root)?.startTime;
  if (startTime == null || typeof MutationObserver === 'undefined') return;
  const observer = new MutationObserver(() => {
    observer.disconnect();
    const animation = pulse(root);
    if (animation) animation.startTime = startTime;
  });
  observer.observe(root, { childList: true });
}
