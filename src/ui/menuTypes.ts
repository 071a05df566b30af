/** One line of a menu built from data. */
export interface MenuAction {
  key: string
  label: string
  icon?: string
  disabled?: boolean
  danger?: boolean
  /** Draw a separator above this line. */
  separated?: boolean
  onSelect?: () => void
}
