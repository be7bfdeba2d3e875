# Shared by ./run and ./test; sourced from the project's root.

# Installs the packages of packages.txt that the machine lacks.
install_packages() {
  local package missing=() as_root=()
  for package in $(grep -v '^#' packages.txt); do
    [[ $(dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null) == installed* ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || as_root=(sudo)
  echo "Installing ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -qq >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...]: builds the targets, or everything when none is named.
build() {
  local preset=$1
  shift
  cmake --preset "$preset" --log-level=WARNING >&2
  cmake --build --preset "$preset" ${1:+--target "$@"} >&2
}
