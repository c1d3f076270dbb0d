# bash completion for fileclerk                            -*- shell-script -*-
#
# Completes the classic switches (/NOH, matched without regard to case, in
# the case that was typed), the long options and, after them and after a
# switch or option that takes a file, file names.

_fileclerk()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    # The value of an option, in the next word or after "=".
    case $prev in
        -o | --output | --sqlite | --mbox)
            _filedir
            return
            ;;
        --html | --maildir)
            _filedir -d
            return
            ;;
        --margin | --line-length | --jobs | -j)
            return
            ;;
    esac
    $split && return

    # After "--" every argument is a file.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $cur in
        -*)
            COMPREPLY=($(compgen -W '--no-header --no-message --max-header
                --map --db --iso-dates --sqlite= --mbox= --maildir= --seen --json --html= --force --check
                --verbose --utf8 --cp437 --ansi
                --margin= --line-length= --no-wrap --output= -o --append
                --recursive -r --jobs= -j --quiet -q --refresh -h --help -V --version' -- "$cur"))
            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
            return
            ;;
        /*)
            local upper=${cur^^}
            # The file of /O:, /SQL: and /MBOX: and the folder of /HTML:, behind
            # the switch as it was typed.
            if [[ $upper == /O:* || $upper == /SQL:* || $upper == /MBOX:* || $upper == /HTML:* ]]; then
                local switch=${cur%%:*}: file=${cur#*:}
                local cur=$file
                if [[ $upper == /HTML:* ]]; then
                    _filedir -d
                else
                    _filedir
                fi
                COMPREPLY=("${COMPREPLY[@]/#/$switch}")
                __ltrim_colon_completions "$switch$file"
                return
            fi
            # A switch, or a name in the root folder: offer both, whole
            # (as file names, bash would list the switches without their
            # slash). Deeper paths are plain file names.
            if [[ $cur != /*/* ]]; then
                local sw lower=
                [[ $cur == /*[a-z]* && $cur != /*[A-Z]* ]] && lower=1
                for sw in /NOH /NOM /MAXH /MAP /DB /ISO /SQL: /MBOX: /JSON /HTML: /CHECK \
                    /UTF8 /CP437 /ANSI /M: /L: /NOW /O: /A /S; do
                    [[ $sw == "$upper"* ]] || continue
                    [[ $lower ]] && sw=${sw,,}
                    COMPREPLY+=("$sw")
                done
                COMPREPLY+=($(compgen -d -S / -- "$cur"))
                local f
                while IFS= read -r f; do
                    [[ -n $f && ! -d $f ]] && COMPREPLY+=("$f")
                done < <(compgen -f -- "$cur")
                if ((${#COMPREPLY[@]} == 1)) && [[ $COMPREPLY == */ || $COMPREPLY == *: ]]; then
                    compopt -o nospace
                fi
                __ltrim_colon_completions "$cur"
                return
            fi
            _filedir
            return
            ;;
    esac
    _filedir
} &&
    complete -F _fileclerk fileclerk

# ex: filetype=sh
