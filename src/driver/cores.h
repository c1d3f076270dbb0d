// How many threads a run can keep busy.
#pragma once

namespace fileclerk {

/// The number of cores this process may run on (its affinity mask where the
/// system has one), at least 1.
int availableCores();

}  // namespace fileclerk
