# Floating-point traps, allocation, hostile input and thread stress tests.
