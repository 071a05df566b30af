import { defineFeature, placeholderScreen } from '@/frame/features/defineFeature'

export default defineFeature({
  // prettier-ignore
  menu: [
    ['business-management', 'platform', '', 'group', '平台资料', '', '', 2],
    ['game-catalog', 'platform', 'business-management', 'tabs', '游戏管理', '', '', 1, 'grid'],
    ['games', 'platform', 'game-catalog', 'item', '游戏列表', '/games', 'games', 1],
    ['game-servers', 'platform', 'game-catalog', 'item', '游戏区服', '/game-servers', 'game-servers', 3],
    ['platforms', 'platform', 'business-management', 'item', '交易平台', '/platforms', 'platforms', 2, 'store'],
  ],
  screens: {
    games: {
      policy: { platform: 'platform.attributes.view' },
      screen: () => import('./games/GamesView.vue'),
    },
    'game-servers': { policy: { platform: 'platform.catalog.view' }, screen: placeholderScreen },
    platforms: {
      policy: { platform: 'platform.channels.view' },
      screen: () => import('@/catalog/platforms/PlatformsView.vue'),
    },
  },
})
