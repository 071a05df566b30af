import type { Workspace } from '@/client/session'
import { isBuilt, placeholderScreen, type ScreenLoader } from '@/frame/features/defineFeature'

/** The roles screen of the platform workspace, which shares the tenant's roles page. */
export const platformRolesScreen: ScreenLoader = placeholderScreen

/** The platform workspace has the roles page once its own screen exists. */
export const ROLE_PAGE_WORKSPACES: readonly Workspace[] = isBuilt(platformRolesScreen)
  ? ['tenant', 'platform']
  : ['tenant']
