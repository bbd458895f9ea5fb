# The QEMU guest the kernel tests share (scripts/test-v4l2-guest, scripts/test-sound-guest):
# Debian's stock kernel, downloaded and unpacked into a cache and never installed, a busybox
# initramfs that loads the test's modules inside the guest only, no network device, and the
# host's root shared read-only so the build tree's binaries run as they are. Source it after
# scripts/lib/common.bash, with `fail` defined.
#
# The kernel cache: $KELVARI_GUEST_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/kelvari/guest, one
# folder per kernel package, filled once under a lock (guests started in parallel wait).

guest_need_tools() {
  need qemu-system-x86_64 qemu-system-x86
  need busybox busybox-static
  need cpio cpio
  need depmod kmod
  need modprobe kmod
  need xz xz-utils
  need flock util-linux
}

# guest_kernel [FLAVOUR [EXTRA_PACKAGE...]]: sets guest_package, guest_version and guest_root:
# Debian's current kernel of FLAVOUR (amd64, the default, or 686 for the 32-bit kernel, whose
# packages are i386 ones), unpacked, with the EXTRA_PACKAGEs (e.g. busybox-static:i386)
# unpacked into the same folder. An amd64 kernel also gets its uncompressed image (vmlinux).
guest_kernel() {
  local flavour=${1:-amd64}
  shift || true
  local extras=("$@") arch=
  local cache=${KELVARI_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvari/guest}
  [ "$flavour" = 686 ] && arch=:i386
  if [ -n "$arch" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    # apt lists i386 packages only once dpkg knows the architecture (scripts/install-deps).
    [ "$(id -u)" -eq 0 ] || fail "dpkg knows no i386 packages: run scripts/install-deps"
    dpkg --add-architecture i386
    apt-get -o DPkg::Lock::Timeout=600 update -qq >&2 || true
  fi
  kernel_package() {
    apt-cache depends "linux-image-$flavour$arch" 2>/dev/null |
      awk '/Depends: linux-image-[0-9]/ { sub(/:.*/, "", $2); print $2; exit }'
  }
  guest_package=$(kernel_package)
  if [ -z "$guest_package" ] && [ "$(id -u)" -eq 0 ]; then
    # A fresh machine may have no package lists yet.
    apt-get -o DPkg::Lock::Timeout=600 update -qq >&2 || true
    guest_package=$(kernel_package)
  fi
  [ -n "$guest_package" ] || fail "apt knows no linux-image-$flavour$arch (run apt-get update)"
  guest_version=${guest_package#linux-image-}
  guest_root=$cache/$guest_package

  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  if [ ! -e "$guest_root/.complete" ]; then
    rm -rf "$guest_root"
    # apt's download user must be able to write where it downloads (a home may be closed to it).
    local download deb
    download=$(mktemp -d)
    chmod 0777 "$download"
    (cd "$download" && apt-get download -q "$guest_package$arch" "${extras[@]}") >&2 ||
      { rm -rf "$download"; fail "cannot download $guest_package$arch ${extras[*]}"; }
    for deb in "$download"/*.deb; do dpkg-deb -x "$deb" "$guest_root"; done
    rm -rf "$download"
    depmod -b "$guest_root" "$guest_version"
    if [ "$flavour" = amd64 ]; then
      # The uncompressed kernel boots faster (PVH) than the bzImage.
      local vmlinuz=$guest_root/boot/vmlinuz-$guest_version offset
      offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -1 | cut -d: -f1)
      [ -n "$offset" ] || fail "no xz stream in $vmlinuz"
      tail -c +"$((offset + 1))" "$vmlinuz" | xz -dc --single-stream >"$guest_root/vmlinux" \
        2>/dev/null || [ -s "$guest_root/vmlinux" ] || fail "cannot unpack the kernel"
    fi
    touch "$guest_root/.complete"
    # Kernels of this flavour Debian has since replaced.
    local old
    for old in "$cache"/linux-image-*-"$flavour"; do
      [ "$old" = "$guest_root" ] || rm -rf "$old"
    done
  fi
  flock -u 9
}

# guest_initramfs WORK MODULE...: an initramfs tree in WORK/initramfs with busybox and the
# modules (and what they need, plus the shared folders' own) in load order; sets
# guest_modules to their file names in that order. The caller writes WORK/initramfs/init and
# packs it with guest_pack.
guest_initramfs() {
  local work=$1
  shift
  rm -rf "$work"
  mkdir -p "$work/initramfs"/{bin,dev,proc,sys,host,modules} "$work/out"
  local ir=$work/initramfs applet
  cp /bin/busybox "$ir/bin/busybox"
  for applet in sh mount umount insmod mkdir sleep poweroff chroot cat echo ls timeout; do
    ln -s busybox "$ir/bin/$applet"
  done
  guest_modules=()
  guest_add_modules "$ir" 9pnet_virtio 9p virtio_pci "$@"
}

# guest_add_modules INITRAMFS MODULE...: copies the modules and what they need into
# INITRAMFS/modules in load order, appending their file names to guest_modules.
guest_add_modules() {
  local ir=$1 m verb path name
  shift
  mkdir -p "$ir/modules"
  # Unpacked: busybox's insmod takes plain .ko files.
  for m in "$@"; do
    while read -r verb path _; do
      [ "$verb" = insmod ] || continue
      name=$(basename "$path"); name=${name%.xz}
      [[ " ${guest_modules[*]} " == *" $name "* ]] && continue
      case "$path" in
        *.xz) xz -dc "$path" >"$ir/modules/$name" ;;
        *) cp "$path" "$ir/modules/$name" ;;
      esac
      guest_modules+=("$name")
    done < <(modprobe -d "$guest_root" -S "$guest_version" --show-depends "$m" 2>/dev/null)
  done
}

# The init's part after the modules: the host's root and the output share mounted, the guest's
# own devices, proc and sys inside it; then CHECKS (a command line run in the chroot, its
# output to the share's log, its status to its rc) under a timeout of SECONDS, and power off.
# guest_init_tail WORK SECONDS CHECKS...
guest_init_tail() {
  local work=$1 seconds=$2
  shift 2
  cat <<EOF
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,ro hostroot /host
mount -t devtmpfs dev /host/dev
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t tmpfs run /host/run
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out /host$work/out
echo 1 >/host$work/out/rc
timeout $seconds chroot /host /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/run \\
  TMPDIR=/run $* >/host$work/out/log 2>&1
echo \$? >/host$work/out/rc
umount /host$work/out
poweroff -f
EOF
}

# guest_pack WORK: WORK/initramfs, its init made executable, packed into WORK/initramfs.gz.
guest_pack() {
  chmod +x "$1/initramfs/init"
  (cd "$1/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$1/initramfs.gz"
}

guest_qemu_args=()  # more of QEMU's options for guest_boot (a trace, say)

# guest_boot WORK CPUS MEMORY_MB SECONDS: packs the initramfs, boots the guest (KVM only from a
# real hypervisor module: a stock kernel does not survive a nested one here), prints the checks'
# log and how long it ran, and fails unless the checks passed. The kernel's command line says
# kelvari.guest, for the checks that try ports: they run nowhere else.
guest_boot() {
  local work=$1 cpus=$2 memory=$3 seconds=$4 accel=tcg start end rc
  guest_pack "$work"
  if [ -w /dev/kvm ] && grep -qsE "^kvm_(intel|amd) " /proc/modules; then accel=kvm; fi
  start=$(date +%s.%N)
  timeout "$seconds" qemu-system-x86_64 -accel "$accel" -m "$memory" -smp "$cpus" \
    -display none -monitor none -no-reboot -nic none -serial file:"$work/console.log" \
    -kernel "$guest_root/vmlinux" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 quiet panic=-1 kelvari.guest" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$work/out",mount_tag=out,security_model=none "${guest_qemu_args[@]}" \
    </dev/null || fail "the guest did not finish (console: $work/console.log)"
  end=$(date +%s.%N)
  cat "$work/out/log" 2>/dev/null || true
  rc=$(cat "$work/out/rc" 2>/dev/null || echo missing)
  awk -v s="$start" -v e="$end" -v a="$accel" -v rc="$rc" -v n="${0##*/}" \
    'BEGIN { printf "%s: the guest ran %.1f s (%s); its checks exit %s\n", n, e - s, a, rc }'
  [ "$rc" = 0 ] || fail "the checks failed (console: $work/console.log)"
}
