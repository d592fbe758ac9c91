// A build without GS1 (the npm package's main WebAssembly module) links
// this in place of velmarqrcode_gs1_objects: nothing then reaches GS1's
// code or dictionary, and GS1 requests are refused.
#include "GS1Support.h"

namespace velmar {

const TGS1Support* GS1Support() { return nullptr; }

}  // namespace velmar
