#!/usr/bin/env python3
"""The layer check finds an include of a layer that is not named, and a platform name used by the component."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = """orvek_public include :
platform_types platform/types : orvek_public
platform_fs platform/fs : platform_types
platform platform : platform_types;platform_fs
qsa_base qsa/base : platform
qsa_transport qsa/transport : platform qsa_base
"""


class LayerCheckTest(unittest.TestCase):
    def faults(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**files, 'layers.txt': LAYERS}.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), 'w') as out:
                    out.write(text)
            layers, _ = check_layers.read_layers(os.path.join(root, 'layers.txt'))
            return check_layers.check(root, layers)

    def test_cases(self):
        cases = [
            ('a downward include', {'platform/fs/A.cpp': '#include "platform/types/T.h"\n'}, 0),
            ('an upward include', {'platform/types/T.cpp': '#include "platform/fs/A.h"\n'}, 1),
            ('a sibling it does not name', {'qsa/base/B.cpp': '#include "qsa/transport/C.h"\n'}, 1),
            ('the platform library stands for its folders', {'qsa/base/B.cpp': '#include "platform/fs/A.h"\n'}, 0),
            ('a public header is seen by all', {'include/rkosal/R.h': '', 'platform/types/T.cpp': '#include "rkosal/R.h"\n'}, 0),
            ('a platform name in the component', {'qsa/base/B.cpp': 'int x = platform::MapToLinux(y);\n'}, 1),
            ('a Linux hook in the component', {'qsa/base/B.cpp': 'auto f = platform::hooks::LinuxFileName(p);\n'}, 0),
            ('a platform name in a comment or text', {'qsa/base/B.cpp': '// platform::X\nconst char* t = "platform::Y";\n'}, 0),
            ('a platform name in the platform', {'platform/fs/A.cpp': 'namespace platform { int platform::Z; }\n'}, 0),
            ('the platform namespace opened by the component', {'qsa/base/B.cpp': 'using namespace platform;\n'}, 1),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(self.faults(files)), expected, self.faults(files))


if __name__ == '__main__':
    unittest.main()
