#pragma once

#include <QtGlobal>
#include <vector>

// A tidy drawing of a tree in layers (Walker's algorithm in the linear-time form of Buchheim,
// Jünger and Leipert): every node at its depth's height, no two nodes of one depth closer than
// their extents and a gap allow, each parent centred over its children, and as narrow as that
// permits. Nodes are boxes of any width with a reference point of their own, so a parent can
// be centred by a point other than its middle (a couple's line rather than one box).
namespace tidy_tree {

struct Node {
    qint32 parent = -1; // earlier in the order; -1 for the root only
    // The children, left to right, one after another in the order.
    qint32 childrenBegin = 0;
    qint32 childrenEnd = 0;
    // How far the node reaches left and right of its reference point.
    double left = 0;
    double right = 0;
    // Where, from the reference point, the point lies that is centred over the children's
    // reference points: midway between those of the children `centredFirst` and
    // `centredLast` (-1: the first and the last child).
    double centreOffset = 0;
    qint32 centredFirst = -1;
    qint32 centredLast = -1;
};

// The x of every node's reference point, the leftmost node edge at 0. `nodes` is in
// breadth-first order with the root first. Neighbours of one parent keep `siblingGap`
// between them, others (cousins and further) `cousinGap`. Time and memory linear in the nodes.
std::vector<double> place(const std::vector<Node>& nodes, double siblingGap, double cousinGap);

} // namespace tidy_tree
