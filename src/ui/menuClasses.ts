/** Looks shared by drop-down and context menus. */
export const MENU_CONTENT =
  'z-50 min-w-56 rounded-lg border border-line bg-white p-1 text-sm text-ink shadow-lg outline-none'
export const MENU_ITEM =
  'flex cursor-default select-none items-center gap-2 rounded-md px-2.5 py-1.5 outline-none data-[highlighted]:bg-brand-50 data-[disabled]:cursor-not-allowed data-[disabled]:opacity-50'
export const MENU_LABEL = 'px-2.5 py-1.5 text-xs font-medium text-muted'
export const MENU_SEPARATOR = 'my-1 h-px bg-line'
/** The panel of a popover or hover card. */
export const PANEL =
  'z-50 rounded-md border border-line bg-white text-sm text-ink shadow-md outline-none'
