#pragma once
// Walks over the trees of nodes a program builds in the tree list and the
// inspector, on lists of their own rather than the stack: however deep the
// tree, a walk needs memory, not a call, per level.
#include <new>
#include <vector>

namespace tvk {

// The node of class TNode a subtree walk frees now: a handler's delete of any other
// node whose freeing has begun (one the walk holds on its path) is left to that walk;
// the node class's FreeingRefused asks Releasing.
template <class TNode>
struct TWalkRelease {
  static inline const TNode* Releasing = nullptr;
  static void Release(TNode* node) {
    Releasing = node;
    delete node;
    Releasing = nullptr;
  }
};

// A node class's destroying delete: Node goes (destructor, then its block) unless its
// class refuses its freeing now (FreeingRefused), and the freeing under way ends it.
template <class TNode>
void DestroyUnlessRefused(TNode* node) {
  if (node->FreeingRefused()) return;
  void* block = dynamic_cast<void*>(node);
  node->~TNode();
  ::operator delete(block);
}

// Frees Root's subtree leaves first, the first child each time, keeping the path
// of nodes whose freeing has begun: a node freed here has no children left, so no
// destructor frees children of its own. A child already going (a handler of a
// freeing further down freed a node above it) is left to the freeing that began
// it, let go of its parent first, so that the parent goes with its other children
// and the child, going on, never reads its freed parent. FirstChild(node) answers
// a node's first child or null, Going(node) whether its freeing has begun,
// Begin(node) begins it, LetGo(node) takes it from its parent, Free(node) frees it.
template <class TNode, class TFirstChild, class TGoing, class TBegin, class TLetGo, class TFree>
void FreeSubtreeLeavesFirst(TNode* root, TFirstChild firstChild, TGoing going, TBegin begin, TLetGo letGo,
                            TFree free) {
  std::vector<TNode*> path{root};
  while (!path.empty()) {
    TNode* node = path.back();
    if (TNode* child = firstChild(node)) {
      if (going(child)) {
        letGo(child);
        continue;
      }
      if (firstChild(child)) {
        begin(child);
        path.push_back(child);
      } else {
        free(child);
      }
      continue;
    }
    path.pop_back();
    if (!path.empty()) free(node);
  }
}

}  // namespace tvk
