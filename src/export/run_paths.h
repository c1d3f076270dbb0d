// The paths of the files a run hands on, in order, seen through the run's
// own list of them: an export that names its files after them (the
// archive's pages) keeps no copy of a list of a hundred thousand paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fileclerk {

class RunPaths {
 public:
  virtual ~RunPaths() = default;
  virtual std::size_t size() const = 0;
  /// The path of file index, into path (replacing what it held). Safe from
  /// several threads at once.
  virtual void pathOf(std::size_t index, std::string& path) const = 0;
};

/// Paths held in a vector of their own: a short list, made by hand.
class PathVector final : public RunPaths {
 public:
  PathVector() = default;
  explicit PathVector(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  std::size_t size() const override { return paths_.size(); }
  void pathOf(std::size_t index, std::string& path) const override { path = paths_[index]; }

 private:
  std::vector<std::string> paths_;
};

/// A set of names asked one at a time whether it holds a name: the names
/// a run plans to write, which it need not list to know.
class NameSet {
 public:
  virtual ~NameSet() = default;
  virtual bool contains(std::string_view name) const = 0;
};

}  // namespace fileclerk
