import numpy as np, brimvale
reference = [(0, 2, 0), (1, 2, 0), (0, 2, 1)]                 # its plane is y = 2
points = np.array([(0, 0, 0), (3, 2, 3)], dtype=np.float32)   # passed zero-copy
print(brimvale.points(reference, points))                     # True: (3, 2, 3) is on the plane
print(brimvale.strip(reference, [(0, 3, 0), (1, 3, 0), (0, 1, 0)]))  # True: an edge crosses y = 2
