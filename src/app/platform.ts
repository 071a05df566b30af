import { platformName } from '@/app/shell'

/** Marks the platform on the page (`data-platform` on <html>) for styles and tests. */
export function markPlatform(root: HTMLElement = document.documentElement): string {
  const name = platformName()
  root.dataset.platform = name
  return name
}
