import 'vue-router'

declare module 'vue-router' {
  interface RouteMeta {
    /** Reachable without a signed-in session; the guard lets it pass untouched. */
    public?: boolean
  }
}

export {}
