export { MENU_ENTRIES } from './menuTable'
export type { MenuEntry, MenuEntryType } from './menuTable'
