#include <iostream>

#include "cli/commands.hpp"
#include "core/errors.hpp"

namespace quorvane::cli {

int RunGuarded(const std::function<void()>& work) {
  try {
    work();
    return Done;
  } catch (const InputRefused& e) {
    std::cerr << e.what() << '\n';
    return Refused;
  } catch (const ConversionError& e) {
    std::cerr << e.what() << '\n';
    return Refused;
  } catch (const FileOpenError& e) {
    std::cerr << "Error detected :\n" << e.Operation() << "\nFile : " << e.Path();
    if (!e.Reason().empty()) std::cerr << " (" << e.Reason() << ')';
    std::cerr << '\n';
    return FileError;
  } catch (const IoError& e) {
    std::cerr << e.what() << '\n';
    return FileError;
  } catch (const std::bad_alloc&) {
    std::cerr << "Out of memory\n";
    return FileError;
  } catch (const QuorvaneError& e) {
    std::cerr << e.what() << '\n';
    return FileError;
  }
}

}  // namespace quorvane::cli
