/** Placement props shared by the floating panels (popover, menus, hover card). */
export type Side = 'top' | 'right' | 'bottom' | 'left'
export type Align = 'start' | 'center' | 'end'
