/** The attribute that marks an element as the window's drag region; styles.css makes it unselectable. */
export const DRAG_REGION_ATTRIBUTE = 'data-tvk-drag-region';
