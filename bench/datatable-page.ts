// Timed in the browser by datatable.mjs: renders a DataTable and reports how long
// the work took, layout included.
import { createApp, h, nextTick, ref } from 'vue'
import '@/ui/styles.css'
import DataTable from '@/frame/list/table/DataTable.vue'
import type { ColumnDef, SortEntry } from '@/frame/list/types'

type Row = Record<string, string | number>

const columns: ColumnDef<Row>[] = Array.from({ length: 20 }, (_, c) => ({
  key: `c${c}`,
  title: `列 ${c}`,
  sorter: true,
}))

function makeRows(count: number): Row[] {
  return Array.from({ length: count }, (_, r) => {
    const row: Row = { id: `row-${r}` }
    for (let c = 0; c < 20; c++)
      row[`c${c}`] = c % 2 ? (r * 7919 + c) % 10007 : `账号${(r * 31 + c) % 997}号`
    return row
  })
}

async function settle(): Promise<void> {
  await nextTick()
  void document.body.offsetHeight
}

/** Mounts a table of `rows` local rows and returns the time to the first laid-out page. */
async function renderPage(rows: Row[], pageSize: number): Promise<number> {
  const host = document.getElementById('app')!
  const start = performance.now()
  const app = createApp(() =>
    h(DataTable<Row>, {
      columns,
      rowKey: (row: Row) => String(row.id),
      data: rows,
      page: { pageIndex: 0, pageSize },
    }),
  )
  app.mount(host)
  await nextTick()
  const scripted = performance.now() - start
  void document.body.offsetHeight
  const elapsed = performance.now() - start
  scriptTimes.push(scripted)
  app.unmount()
  return elapsed
}
const scriptTimes: number[] = []

/** Time from a sort change to the laid-out first page of sorted rows. */
async function sortRows(rows: Row[]): Promise<number> {
  const host = document.getElementById('app')!
  const sorting = ref<SortEntry[]>([])
  const app = createApp(() =>
    h(DataTable<Row>, {
      columns,
      rowKey: (row: Row) => String(row.id),
      data: rows,
      sorting: sorting.value,
      page: { pageIndex: 0, pageSize: 20 },
    }),
  )
  app.mount(host)
  await settle()
  const start = performance.now()
  sorting.value = [{ id: 'c0', desc: false }]
  await settle()
  const elapsed = performance.now() - start
  app.unmount()
  return elapsed
}

declare global {
  interface Window {
    runBench: (rounds: number) => Promise<{ render: number[]; sort: number[]; script: number[] }>
  }
}

window.runBench = async (rounds) => {
  const pageRows = makeRows(100)
  const localRows = makeRows(10_000)
  const render: number[] = []
  const sort: number[] = []
  for (let i = 0; i < rounds; i++) render.push(await renderPage(pageRows, 100))
  for (let i = 0; i < rounds; i++) sort.push(await sortRows(localRows))
  return { render, sort, script: scriptTimes.splice(0) }
}
