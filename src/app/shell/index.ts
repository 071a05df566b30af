export { invoke, isDesktopShell, platformName, shellSettings, WEB_PLATFORM } from './bridge'
export { openExternalPage } from './openExternal'
export type { ShellGlobal, ShellSettings } from './bridge'
export type { ShellArgs, ShellInvoke, ShellOp } from './ops'
