import { createRouter, createWebHistory, type Router } from 'vue-router'
import { installRouteGuard } from './guard'
import { routes } from './routes'

export { installAuthExpiryHandler } from './authExpiry'
export { installRouteGuard, signInLocation } from './guard'
export { homePath } from './home'
export { routes } from './routes'

/** History-style paths under `/`, the same in the desktop shell and the web edition. */
export function createAppRouter(): Router {
  const router = createRouter({ history: createWebHistory('/'), routes })
  installRouteGuard(router)
  return router
}
