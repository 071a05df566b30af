import type { FunctionalComponent, VNode, VNodeChild } from 'vue'

/** Draws content produced by a render function (a column's `customRender`). */
export const RenderNode: FunctionalComponent<{ node: VNodeChild }> = (props) =>
  [props.node] as unknown as VNode[]
RenderNode.props = ['node']
