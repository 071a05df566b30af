import { h, reactive, type VNodeChild } from 'vue'
import { useRouter, type RouteLocationRaw } from 'vue-router'
import { errorDisplayText } from '@/client/http'
import { useIdentityStore } from '@/client/session'
import { openConfirmDialog, type ConfirmHandle } from '@/frame/list'
import { Alert, notify } from '@/ui'
import StoreGroupList from '@/stores/channels/StoreGroupList.vue'
import { useTaskCenterStore } from '@/stores/tasks/taskCenterStore'
import {
  checkDistribution,
  distributeAccounts,
  fetchDistributionStores,
  previewDelisting,
} from '@/inventory/api/gameAccounts'
import type {
  DelistPreview,
  DistributeBody,
  DistributionAction,
  DistributionCheck,
  GameAccount,
  RelistMode,
} from '@/inventory/accounts/types'
import ListingStorePicker from './ListingStorePicker.vue'
import {
  chosenStoreIds,
  distributionOutcome,
  listChoiceError,
  readLocalInput,
  relistModesFor,
  type ListChoice,
} from './confirmChecks'
import { DISTRIBUTION_OPERATIONS, targetText } from './operations'
import { delistRow, preselectedStores, withoutCoveredStores } from './storeRows'

/** The lead a scheduled push needs when the service names none. */
export const DEFAULT_SCHEDULE_LEAD_MINUTES = 120

const LIST_DESCRIPTION = '推送到所选店铺，报价按店铺分发设置的比例与加价计算'

export interface DistributionRunner {
  /** Whether the user may run the operation. */
  can: (key: DistributionAction) => boolean
  /** Confirms and runs the operation for the accounts; nothing happens for none. */
  run: (key: DistributionAction, accounts: readonly GameAccount[]) => Promise<void>
}

/** A check or preview answer with its lists present. */
function fullCheck(check: Partial<DistributionCheck> | null | undefined): DistributionCheck {
  return { items: check?.items ?? [], failures: check?.failures ?? [] }
}

/** An error of the confirmation, shown inside it (the confirmation stays open). */
function errorLine(state: { error: string }): VNodeChild {
  return state.error ? h(Alert, { class: 'mt-3', tone: 'error' }, () => state.error) : null
}

/**
 * The distribution flow: a confirmation per operation (the store choice for a push, the
 * stores for a take-down), the request, and its report. `onDone` runs after every answer;
 * hosts clear their selection and reload there.
 */
export function useDistributionRunner(onDone: () => void): DistributionRunner {
  const identity = useIdentityStore()
  const taskCenter = useTaskCenterStore()
  const router = useRouter()

  const can = (key: DistributionAction) => identity.can(DISTRIBUTION_OPERATIONS[key].permission)

  function showTasks(): void {
    taskCenter.openTaskCenter({ view: 'all' })
  }

  async function send(
    body: DistributeBody,
    label: string,
    scheduledAt: number | null,
  ): Promise<void> {
    const answer = await distributeAccounts(body, { ignoreToast: true })
    onDone()
    const outcome = distributionOutcome(answer, label, scheduledAt, Date.now())
    if (outcome.kind === 'failures') {
      openConfirmDialog({
        title: outcome.title,
        content: () =>
          h(
            'div',
            { class: 'flex flex-col gap-1' },
            outcome.lines.map((line, index) => h('p', { key: index }, line)),
          ),
        tone: 'warning',
        hideCancel: true,
        confirmText: '知道了',
      })
    } else if (outcome.kind === 'tasks') {
      notify.success(outcome.text, { action: { label: '查看任务', onClick: showTasks } })
    } else {
      notify.success(outcome.text)
    }
  }

  async function runList(accounts: readonly GameAccount[]): Promise<void> {
    let answer
    try {
      answer = await fetchDistributionStores()
    } catch {
      return
    }
    const stores = answer.items ?? []
    const lead = answer.scheduleMinLeadMinutes ?? DEFAULT_SCHEDULE_LEAD_MINUTES
    const accountIds = accounts.map((account) => account.id)
    const count = accounts.length
    const state = reactive({
      selected: preselectedStores(stores),
      scheduledAt: null as string | null,
      relistModes: {} as Record<string, RelistMode>,
      check: null as DistributionCheck | null,
      checking: true,
      error: '',
    })
    checkDistribution(accountIds, { ignoreToast: true })
      .then(fullCheck, () => fullCheck(null))
      .then((check) => {
        state.check = check
        state.selected = withoutCoveredStores(state.selected, check, count)
        state.checking = false
      })
      .catch(() => undefined)

    const cooldownNumbers = accounts
      .filter((account) => (account.rebindCooldownDays ?? 0) > 0)
      .map((account) => account.number)
    const chosen = () => chosenStoreIds(stores, state.selected)
    const navigate = (location: RouteLocationRaw) => {
      handle.close()
      void router.push(location)
    }

    const handle: ConfirmHandle = openConfirmDialog({
      title: `上架${targetText(accounts)}？`,
      description: LIST_DESCRIPTION,
      width: 'max-w-2xl',
      content: () => [
        h(ListingStorePicker, {
          stores,
          check: state.check,
          checking: state.checking,
          accountCount: count,
          leadMinutes: lead,
          cooldownNumbers,
          selected: state.selected,
          'onUpdate:selected': (next: string[]) => (state.selected = next),
          scheduledAt: state.scheduledAt,
          'onUpdate:scheduledAt': (next: string | null) => (state.scheduledAt = next),
          relistModes: state.relistModes,
          'onUpdate:relistModes': (next: Record<string, RelistMode>) => (state.relistModes = next),
          onNavigate: navigate,
        }),
        errorLine(state),
      ],
      confirmText: () => (chosen().length > 0 ? `上架到 ${chosen().length} 个店铺` : '上架'),
      onConfirm: async () => {
        state.error = ''
        const storeIds = chosen()
        const choice: ListChoice = {
          selected: storeIds,
          scheduledAt: state.scheduledAt,
          relistModes: state.relistModes,
        }
        const problem = listChoiceError(choice, state.check, lead, Date.now())
        if (problem) throw new Error(problem)
        const body: DistributeBody = { action: 'list', accountIds, storeIds }
        const at = choice.scheduledAt === null ? null : readLocalInput(choice.scheduledAt)
        if (at !== null) body.scheduledAt = new Date(at).toISOString()
        if (count === 1) body.relistModes = relistModesFor(choice, state.check)
        await send(body, DISTRIBUTION_OPERATIONS.list.label, at)
      },
      onError: (error) => (state.error = errorDisplayText(error)),
    })
  }

  async function runOther(
    key: Exclude<DistributionAction, 'list'>,
    accounts: readonly GameAccount[],
  ): Promise<void> {
    const { label, hint } = DISTRIBUTION_OPERATIONS[key]
    const accountIds = accounts.map((account) => account.id)
    let preview: DelistPreview | null = null
    if (key === 'delist') {
      preview = await previewDelisting(accountIds, { ignoreToast: true }).catch(() => null)
    }
    const rows = (preview?.items ?? []).map((item) => delistRow(item, accounts.length))
    const state = reactive({ error: '' })
    let description: string = hint
    let confirmText: string = label
    if (rows.length > 0) {
      const p = preview?.accounts ?? accounts.length
      const m = rows.length
      const several = accounts.length > 1
      description = several
        ? `${p} 个账号将从以下 ${m} 个店铺下架，完成后回到待上架`
        : `将从以下 ${m} 个店铺下架，完成后账号回到待上架`
      confirmText = several ? `下架 ${p} 个账号` : `下架 ${m} 个店铺`
    }
    openConfirmDialog({
      title: `${label}${targetText(accounts)}？`,
      description,
      content: () => [
        rows.length > 0 ? h(StoreGroupList, { items: rows }) : null,
        errorLine(state),
      ],
      destructive: key === 'delist',
      confirmText,
      onConfirm: async () => {
        state.error = ''
        await send({ action: key, accountIds }, label, null)
      },
      onError: (error) => (state.error = errorDisplayText(error)),
    })
  }

  async function run(key: DistributionAction, accounts: readonly GameAccount[]): Promise<void> {
    if (accounts.length === 0) return
    if (key === 'list') await runList(accounts)
    else await runOther(key, accounts)
  }

  return { can, run }
}
