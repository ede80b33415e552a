#pragma once
// An edge list to which the tree costs nothing, so that every batch that would be walked in
// over a list with entries goes through the tree, and the tree meets batches of every size.
#include "graphics/EdgeList.h"

class TreeEdgeList : public EdgeList {
public:
    explicit TreeEdgeList(int32_t capacity) : EdgeList(capacity) { treeCost_ = TreeCost{0, 0}; }
};
