// The program's own English copy of its resources lives under :/own; this
// object only makes sure the generated resource code is linked in.
