import { afterEach, describe, expect, it } from 'vitest'
import { cleanup, render, screen, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, ref } from 'vue'
import FileTree, { type TreeNode } from './FileTree.vue'

afterEach(cleanup)

const NODES: TreeNode[] = [
  {
    key: 'a',
    title: '华东大区',
    children: [
      { key: 'a1', title: '上海', children: [{ key: 'a11', title: '浦东' }] },
      { key: 'a2', title: '杭州' },
    ],
  },
  { key: 'loose', title: '未分组', selectable: false, children: [{ key: 'l1', title: '散件' }] },
]

function renderTree(expanded: string[] = []) {
  const keys = ref(expanded)
  const picked: string[] = []
  const Host = defineComponent(
    () => () =>
      h(
        FileTree,
        {
          label: '区服',
          nodes: NODES,
          selected: 'a2',
          expanded: keys.value,
          'onUpdate:expanded': (next: string[]) => (keys.value = next),
          onSelect: (key: string) => picked.push(key),
        },
        {
          actions: ({ node }: { node: TreeNode }) =>
            h('button', { type: 'button' }, `删除${node.title}`),
        },
      ),
  )
  render(Host)
  return { keys, picked, tree: screen.getByRole('tree', { name: '区服' }) }
}

const titles = (tree: HTMLElement) =>
  within(tree)
    .getAllByRole('treeitem')
    .map((item) => `${item.getAttribute('aria-level')}:${item.textContent?.replace(/删除.*/, '')}`)

describe('FileTree', () => {
  it('shows the children of expanded nodes one level deeper and folds with 展开 / 收起', async () => {
    const user = userEvent.setup()
    const { keys, tree } = renderTree(['a'])
    expect(titles(tree)).toEqual(['1:华东大区', '2:上海', '2:杭州', '1:未分组'])
    const [first, second] = within(tree).getAllByRole('treeitem')
    expect(Number.parseFloat(second!.style.paddingLeft)).toBeGreaterThan(
      Number.parseFloat(first!.style.paddingLeft),
    )

    await user.click(within(second!).getByRole('button', { name: '展开' }))
    expect(keys.value).toEqual(['a', 'a1'])
    expect(titles(tree)).toContain('3:浦东')
    await user.click(within(first!).getByRole('button', { name: '收起' }))
    expect(keys.value).toEqual(['a1'])
    expect(titles(tree)).toEqual(['1:华东大区', '1:未分组'])
  })

  it('selects by click, never a node marked unselectable, and keeps action clicks to themselves', async () => {
    const user = userEvent.setup()
    const { picked, tree } = renderTree(['a'])
    await user.click(within(tree).getByText('杭州'))
    await user.click(within(tree).getByText('未分组'))
    await user.click(within(tree).getByRole('button', { name: '删除上海' }))
    expect(picked).toEqual(['a2'])
    expect(within(tree).getAllByRole('treeitem', { selected: true })).toHaveLength(1)
  })

  it('moves with the arrow keys, unfolds with Right, goes to the parent with Left, selects with Enter', async () => {
    const user = userEvent.setup()
    const { keys, picked, tree } = renderTree()
    const items = () => within(tree).getAllByRole('treeitem')
    // The selected node is hidden, so the first row takes the Tab key.
    await user.tab()
    expect(document.activeElement).toBe(items()[0])
    await user.keyboard('{ArrowRight}')
    expect(keys.value).toEqual(['a'])
    await user.keyboard('{ArrowRight}{ArrowDown}{Enter}')
    expect(picked).toEqual(['a2'])
    await user.keyboard('{ArrowLeft}')
    expect(document.activeElement?.textContent).toContain('华东大区')
  })
})
