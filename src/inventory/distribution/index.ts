// The distribution of inventory accounts to the stores: the operations, their runner and
// the store choice of a push.
export { default as ListingStorePicker } from './ListingStorePicker.vue'
export {
  DISTRIBUTION_KEYS,
  DISTRIBUTION_OPERATIONS,
  accountQualifies,
  targetText,
} from './operations'
export type { DistributionOperation } from './operations'
export { countdownText, shortTime } from './storeRows'
export { useDistributionRunner } from './useDistributionRunner'
export type { DistributionRunner } from './useDistributionRunner'
