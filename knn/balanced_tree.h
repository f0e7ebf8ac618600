#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A node of a sorting tree: one item (not owned) with the height of its
// right subtree minus that of its left one. The nodes live in an array owned
// by the tree for the length of one sort.
template <typename Item>
struct SBalancedTreeNode {
  Item* m_pItem = nullptr;
  int32_t m_nBalance = 0;
  SBalancedTreeNode* m_pParent = nullptr;
  SBalancedTreeNode* m_pLeft = nullptr;
  SBalancedTreeNode* m_pRight = nullptr;
};

// A height-balanced (AVL) search tree that sorts items: they go in one by
// one, an item equal to one already in the tree is refused, and the in-order
// walk gives them back ascending. `Compare(a, b)` gives -1, 0 or +1.
template <typename Item, typename Compare>
class CBalancedTree {
 public:
  using Node = SBalancedTreeNode<Item>;

  CBalancedTree(size_t capacity, Compare compare) : m_compare(compare) { m_nodes.reserve(capacity); }

  // False when an equal item is already in the tree.
  bool Insert(Item& item) {
    if (m_pRoot == nullptr) {
      m_nodes.emplace_back();
      m_pRoot = &m_nodes.back();
      m_pRoot->m_pItem = &item;
      return true;
    }
    Node* last = nullptr;
    int32_t order = 0;
    for (Node* node = m_pRoot; node != nullptr;) {
      order = m_compare(*node->m_pItem, item);
      if (order == 0) return false;
      last = node;
      node = order > 0 ? node->m_pLeft : node->m_pRight;
    }
    m_nodes.emplace_back();
    Node* x = &m_nodes.back();
    x->m_pItem = &item;
    x->m_pParent = last;
    if (order < 0) {
      last->m_pRight = x;
    } else {
      last->m_pLeft = x;
    }
    Rebalance(x);
    while (m_pRoot->m_pParent != nullptr) m_pRoot = m_pRoot->m_pParent;
    return true;
  }

  // The items in ascending order.
  std::vector<Item*> InOrder() const {
    std::vector<Item*> items;
    items.reserve(m_nodes.size());
    const Node* node = m_pRoot;
    while (node != nullptr && node->m_pLeft != nullptr) node = node->m_pLeft;
    while (node != nullptr) {
      items.push_back(node->m_pItem);
      if (node->m_pRight != nullptr) {
        node = node->m_pRight;
        while (node->m_pLeft != nullptr) node = node->m_pLeft;
      } else {
        // Up to the nearest ancestor whose left subtree holds the node.
        const Node* child = node;
        node = node->m_pParent;
        while (node != nullptr && node->m_pRight == child) {
          child = node;
          node = node->m_pParent;
        }
      }
    }
    return items;
  }

  int32_t Height() const {
    int32_t height = 0;
    for (const auto& node : m_nodes) {
      if (node.m_pLeft != nullptr || node.m_pRight != nullptr) continue;
      int32_t depth = 1;
      for (const Node* up = node.m_pParent; up != nullptr; up = up->m_pParent) ++depth;
      height = std::max(height, depth);
    }
    return height;
  }

 private:
  void Replace(Node* old, Node* by) {
    Node* parent = old->m_pParent;
    by->m_pParent = parent;
    if (parent == nullptr) return;
    if (parent->m_pLeft == old) {
      parent->m_pLeft = by;
    } else {
      parent->m_pRight = by;
    }
  }

  void Rebalance(Node* x) {
    const auto attach = [](Node* child, Node* parent) {
      if (child != nullptr) child->m_pParent = parent;
    };
    while (x->m_pParent != nullptr) {
      Node* p = x->m_pParent;
      const bool left = p->m_pLeft == x;
      if (p->m_nBalance == 0) {
        p->m_nBalance = left ? -1 : 1;
        x = p;
        continue;
      }
      if ((left && p->m_nBalance == 1) || (!left && p->m_nBalance == -1)) {
        p->m_nBalance = 0;
        return;
      }
      if (left) {
        if (x->m_nBalance != 1) {
          // Left-left: single right rotation.
          Node* inner = x->m_pRight;
          Replace(p, x);
          x->m_pRight = p;
          p->m_pParent = x;
          p->m_pLeft = inner;
          attach(inner, p);
          p->m_nBalance = 0;
          x->m_nBalance = 0;
        } else {
          // Left-right: double rotation around the inner grandchild.
          Node* g = x->m_pRight;
          Node* gLeft = g->m_pLeft;
          Node* gRight = g->m_pRight;
          Replace(p, g);
          g->m_pLeft = x;
          x->m_pParent = g;
          g->m_pRight = p;
          p->m_pParent = g;
          x->m_pRight = gLeft;
          attach(gLeft, x);
          p->m_pLeft = gRight;
          attach(gRight, p);
          p->m_nBalance = g->m_nBalance == -1 ? 1 : 0;
          x->m_nBalance = g->m_nBalance == 1 ? -1 : 0;
          g->m_nBalance = 0;
        }
      } else {
        if (x->m_nBalance != -1) {
          // Right-right: single left rotation.
          Node* inner = x->m_pLeft;
          Replace(p, x);
          x->m_pLeft = p;
          p->m_pParent = x;
          p->m_pRight = inner;
          attach(inner, p);
          p->m_nBalance = 0;
          x->m_nBalance = 0;
        } else {
          // Right-left: double rotation around the inner grandchild.
          Node* g = x->m_pLeft;
          Node* gLeft = g->m_pLeft;
          Node* gRight = g->m_pRight;
          Replace(p, g);
          g->m_pLeft = p;
          p->m_pParent = g;
          g->m_pRight = x;
          x->m_pParent = g;
          p->m_pRight = gLeft;
          attach(gLeft, p);
          x->m_pLeft = gRight;
          attach(gRight, x);
          p->m_nBalance = g->m_nBalance == 1 ? -1 : 0;
          x->m_nBalance = g->m_nBalance == -1 ? 1 : 0;
          g->m_nBalance = 0;
        }
      }
      return;
    }
  }

  Compare m_compare;
  std::vector<Node> m_nodes;  // never reallocated: reserved up front
  Node* m_pRoot = nullptr;
};
